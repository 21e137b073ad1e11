#pragma once

namespace kivro {

class AppParts;

class SettingsPages;

// The "Dictation" section of Settings.
void addDictationSettings(AppParts& parts, SettingsPages& pages);

} // namespace kivro
