#pragma once

#include "Kivro/Media/ToolsPanel.h"

namespace kivro {

class AppParts;

class PetModel;
class Settings;
class SettingsPages;

// The tools tab's share tile, filled from the pet: its card, its clips and the notch recording.
ToolsPanel::PetShare petShare(AppParts& parts, PetModel& pet);

// The "Music & Headphones" section of Settings and the "Volume & Brightness" one.
void addMediaSettings(AppParts& parts, SettingsPages& pages, Settings& settings);

// The tools tab, acting on the app's keep-awake, quick tools and settings; `card` goes beside the tiles.
ToolsPanel* makeToolsPanel(AppParts& parts, PetModel& pet, QWidget* card, QWidget* parent);

} // namespace kivro
