#include "Kivro/Settings/SettingsHooks.h"

namespace kivro {} // namespace kivro
