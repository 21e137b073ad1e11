#pragma once

class QWidget;

namespace kivro {

class AppParts;

class AppActions;
class HomePanel;
class NotchState;
class Settings;
class SettingsPages;

// The skin library installs the skin files handed to the app.
void plugSkins(AppParts& parts, AppActions& actions);
// The notch's home tab with the pet's corner.
HomePanel* makeHomePanel(AppParts& parts, NotchState& state, QWidget* parent);

// The "Pet" section of Settings. Its typing switch asks for accessibility when untrusted, and the
// typing monitor re-applies when trust changes while the form is shown.
void addPetSettings(AppParts& parts, SettingsPages& pages, Settings& settings);

} // namespace kivro
