#pragma once

namespace kivro {

struct AppActions;
class HUDModel;
class NotchStatus;
class Settings;

// What every notch reads and reaches beyond its own state, kept alive by the app: the settings,
// the one HUD message, what the features are busy with and the actions of features built elsewhere.
struct NotchEnvironment {
    Settings& settings;
    HUDModel& hud;
    NotchStatus& status;
    AppActions& actions;
};

} // namespace kivro
