#pragma once

#include "Kivro/Media/ToolsPanel.h"

namespace kivro {

class PetModel;

// The tools tab's share tile, filled from the pet: its card, its clips and the notch recording.
ToolsPanel::PetShare petShare(PetModel& pet);

} // namespace kivro
