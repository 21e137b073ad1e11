#pragma once

namespace kivro {

class Settings;
class SettingsPages;

// The "Pet" section of Settings. Its typing switch asks for accessibility when untrusted, and the
// typing monitor re-applies when trust changes while the form is shown.
void addPetSettings(SettingsPages& pages, Settings& settings);

} // namespace kivro
