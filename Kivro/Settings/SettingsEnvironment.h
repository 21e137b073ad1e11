#pragma once

#include <functional>

namespace kivro {

class Settings;
struct SettingsHooks;
class Updater;

// What the settings form reaches beyond its sections, kept alive by the app: the settings, the
// hooks into features built elsewhere, the updater (asked for only when the Updates section is
// made) and the welcome tour (none when empty).
struct SettingsEnvironment {
    Settings& settings;
    const SettingsHooks& hooks;
    std::function<Updater&()> updater;
    std::function<void()> showWelcomeTour = {};
};

} // namespace kivro
