#pragma once

namespace kivro {

class SettingsPages;

// The "Dictation" section of Settings.
void addDictationSettings(SettingsPages& pages);

} // namespace kivro
