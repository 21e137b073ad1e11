#pragma once

namespace kivro {

class Settings;
class SettingsPages;

// The "Focus Timer" section of Settings, showing the lengths the timer reads now.
void addFocusTimerSettings(SettingsPages& pages, Settings& settings);

} // namespace kivro
