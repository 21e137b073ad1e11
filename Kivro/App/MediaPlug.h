#pragma once

#include "Kivro/Media/ToolsPanel.h"

namespace kivro {

class PetModel;
class Settings;
class SettingsPages;

// The tools tab's share tile, filled from the pet: its card, its clips and the notch recording.
ToolsPanel::PetShare petShare(PetModel& pet);

// The "Music & Headphones" section of Settings and the "Volume & Brightness" one.
void addMediaSettings(SettingsPages& pages, Settings& settings);

} // namespace kivro
