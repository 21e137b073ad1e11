#include "Kivro/Platform/linux/ScreenSaverInhibitor.h"

#include "Kivro/Platform/linux/X11Connection.h"

#include <QDBusMessage>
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

bool ScreenSaverInhibitor::inhibit() {
    if (m_cookie || m_xSuspended)
        return true;
    if (m_bus.isConnected()) {
        QDBusMessage call = screenSaverCall(QStringLiteral("Inhibit"));
        call << QStringLiteral("Kivro") << QStringLiteral("Kivro: keep awake");
        const QDBusMessage reply = m_bus.call(call, QDBus::Block, kCallTimeoutMs);
        if (reply.type() == QDBusMessage::ReplyMessage && reply.arguments().size() == 1 &&
            reply.arguments().first().canConvert<quint32>()) {
            m_cookie = reply.arguments().first().toUInt();
            return true;
        }
        qCInfo(lcAwake).noquote() << "no screen saver service:" << reply.errorMessage();
    }
    m_xSuspended = setXSuspended(true);
    return m_xSuspended;
}

void ScreenSaverInhibitor::release() {
    if (m_cookie) {
        QDBusMessage call = screenSaverCall(QStringLiteral("UnInhibit"));
        call << *m_cookie;
        m_bus.call(call, QDBus::Block, kCallTimeoutMs);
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
