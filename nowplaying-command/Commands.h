#pragma once

#include <QDBusConnection>
#include <QStringList>

namespace kivro::nowplaying {

// The environment variable through which the app names the player it shows, so a one-shot command
// reaches that player and not another one.
inline constexpr const char* kPlayerVariable = "KIVRO_NOWPLAYING_PLAYER";

// One-shot commands to the player: "send 2|4|5" (play/pause, next, previous), "seek <µs>" and
// "raise". Returns the exit status: 0 done, 1 no player or the player refused, 2 a bad command.
int runCommand(QDBusConnection bus, const QStringList& arguments);

} // namespace kivro::nowplaying
