#include "Kivro/Platform/linux/LogindSystemWake.h"

#include <QDBusConnection>
#include <QLoggingCategory>

namespace kivro {

namespace {
Q_LOGGING_CATEGORY(lcWake, "com.nelu.kivro.wake")
}

bool LogindSystemWake::start() {
    if (m_started)
        return true;
    QDBusConnection& bus = m_bus;
    m_started =
        bus.isConnected() &&
        bus.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                    QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
                    SLOT(onPrepareForSleep(bool)));
    if (!m_started)
        qCInfo(lcWake) << "no system bus or logind; nothing is caught up after sleep";
    return m_started;
}

void LogindSystemWake::onPrepareForSleep(bool sleeping) {
    if (!sleeping)
        emit woke();
}

namespace Platform::backend {
template <> std::unique_ptr<SystemWake> make<SystemWake>() {
    return std::make_unique<LogindSystemWake>();
}
} // namespace Platform::backend

} // namespace kivro
