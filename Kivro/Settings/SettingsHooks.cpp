#include "Kivro/Settings/SettingsHooks.h"

namespace kivro {

SettingsHooks& SettingsHooks::shared() {
    static SettingsHooks hooks;
    return hooks;
}

} // namespace kivro
