#include "Kivro/Platform/linux/ScreenSaverInhibitor.h"

#include "Kivro/Platform/linux/DBusCalls.h"
#include "Kivro/Platform/linux/X11Connection.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QLoggingCategory>

#include <xcb/screensaver.h>

#include <cstdlib>
#include <memory>

namespace kivro {

namespace {
Q_LOGGING_CATEGORY(lcAwake, "com.nelu.kivro.awake")

constexpr int kCallTimeoutMs = 2000;

QDBusMessage screenSaverCall(const QString& method) {
    return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.ScreenSaver"),
                                          QStringLiteral("/org/freedesktop/ScreenSaver"),
                                          QStringLiteral("org.freedesktop.ScreenSaver"), method);
}
} // namespace

ScreenSaverInhibitor::ScreenSaverInhibitor(QDBusConnection bus) : m_bus(std::move(bus)) {}

ScreenSaverInhibitor::~ScreenSaverInhibitor() {
    release();
}

// The hold is asked for without waiting: the switch turns on at once, and a service that does
// not answer leaves the X screen saver suspended instead.
bool ScreenSaverInhibitor::inhibit() {
    if (m_wanted)
        return true;
    if (!m_bus.isConnected()) {
        m_xSuspended = setXSuspended(true);
        m_wanted = m_xSuspended;
        return m_xSuspended;
    }
    m_wanted = true;
    QDBusMessage call = screenSaverCall(QStringLiteral("Inhibit"));
    call << QStringLiteral("Kivro") << QStringLiteral("Kivro: keep awake");
    dbus::send(
        m_bus, call, this,
        [this](const QDBusMessage& reply) {
            if (dbus::isReply(reply) && reply.arguments().size() == 1 &&
                reply.arguments().first().canConvert<quint32>()) {
                m_cookie = reply.arguments().first().toUInt();
                // Let go while the question was out: the hold goes back at once.
                if (!m_wanted)
                    release();
                return;
            }
            qCInfo(lcAwake).noquote() << "no screen saver service:" << reply.errorMessage();
            if (m_wanted && !m_xSuspended)
                m_xSuspended = setXSuspended(true);
        },
        kCallTimeoutMs, dbus::Start::ifNeeded);
    return true;
}

void ScreenSaverInhibitor::release() {
    m_wanted = false;
    if (m_cookie) {
        QDBusMessage call = screenSaverCall(QStringLiteral("UnInhibit"));
        call << *m_cookie;
        m_bus.asyncCall(call, kCallTimeoutMs);
        m_cookie.reset();
    }
    if (m_xSuspended) {
        setXSuspended(false);
        m_xSuspended = false;
    }
}

bool ScreenSaverInhibitor::setXSuspended(bool suspended) {
    X11Connection* x = X11Connection::shared();
    if (!x)
        return false;
    xcb_connection_t* c = x->connection();
    std::unique_ptr<xcb_screensaver_query_version_reply_t, decltype(&std::free)> version(
        xcb_screensaver_query_version_reply(c, xcb_screensaver_query_version(c, 1, 1), nullptr), &std::free);
    if (!version)
        return false;
    std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> error(
        xcb_request_check(c, xcb_screensaver_suspend_checked(c, suspended ? 1 : 0)), &std::free);
    return !error;
}

namespace Platform::backend {
template <> std::unique_ptr<DisplaySleep> make<DisplaySleep>() {
    return std::make_unique<ScreenSaverInhibitor>();
}
} // namespace Platform::backend

} // namespace kivro
