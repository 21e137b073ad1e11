// kivro-nowplaying: what the session's media players play, for Kivro. `stream --debounce=<ms>`
// prints one JSON line per change of the followed player; `send 2|4|5`, `seek <µs>` and `raise`
// act on it once and exit.
#include "Commands.h"
#include "Follower.h"

#include <QCoreApplication>
#include <QDBusConnection>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

// Ends with Kivro: the kernel sends SIGTERM when the parent dies, and a parent that died before
// the request shows as a changed parent id.
bool tieToParent() {
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (const char* expected = std::getenv("KIVRO_PARENT_PID"); expected && *expected)
        return ::getppid() == static_cast<pid_t>(std::strtol(expected, nullptr, 10));
    return ::getppid() != 1;
}

int usage() {
    std::fputs(
        "usage: kivro-nowplaying stream [--debounce=<ms>] | send 2|4|5 | seek <microseconds> | raise\n",
        stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (!tieToParent())
        return 0;
    std::signal(SIGPIPE, SIG_IGN);
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    if (arguments.isEmpty())
        return usage();
    if (arguments.first() != QLatin1String("stream"))
        return kivro::nowplaying::runCommand(QDBusConnection::sessionBus(), arguments);

    int debounce = 80;
    for (const QString& option : arguments.mid(1)) {
        bool ok = false;
        if (option.startsWith(QLatin1String("--debounce=")))
            debounce = option.mid(11).toInt(&ok);
        if (!ok || debounce < 0 || debounce > 10'000)
            return usage();
    }
    kivro::nowplaying::Follower follower(QDBusConnection::sessionBus(), debounce);
    if (!follower.start()) {
        std::fputs("kivro-nowplaying: no session bus\n", stderr);
        return 1;
    }
    return app.exec();
}
