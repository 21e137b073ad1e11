#include "Kivro/Settings/RemoteFlags.h"

#include "Kivro/Settings/Settings.h"

namespace kivro::RemoteFlags {

bool mediaRemote(const Settings& settings) {
    // boolValue gives the fallback for an absent key and for a stored value of another type.
    return settings.boolValue(QStringLiteral("flag.mediaRemote"), true);
}

bool mediaRemote() {
    return mediaRemote(Settings::shared());
}

} // namespace kivro::RemoteFlags
