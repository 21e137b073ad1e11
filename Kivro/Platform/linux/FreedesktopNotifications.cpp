#include "Kivro/Platform/linux/FreedesktopNotifications.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QLoggingCategory>
#include <QVariantMap>

namespace kivro {

namespace {

Q_LOGGING_CATEGORY(lcNotifications, "com.nelu.kivro.notifications")

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

void notify(QDBusConnection bus, const QString& summary, const QString& body) {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    QVariantMap hints{{QStringLiteral("desktop-entry"), QStringLiteral("kivro")}};
    call << QStringLiteral("Kivro") << uint(0) << QStringLiteral("kivro") << summary << body << QStringList()
         << hints << int(-1);
    bus.asyncCall(call);
}

} // namespace

void FreedesktopNotifications::post(const QString& summary, const QString& body) {
    QDBusConnection bus = m_bus;
    if (!bus.isConnected()) {
        qCInfo(lcNotifications) << "no session bus; notification not shown";
        return;
    }
    // A server with body markup would read "<" and "&" in the user's text as markup.
    QDBusMessage capabilities =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("GetCapabilities"));
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(capabilities));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [bus, summary, body](QDBusPendingCallWatcher* finished) {
                         finished->deleteLater();
                         QDBusPendingReply<QStringList> reply = *finished;
                         if (reply.isError()) {
                             qCInfo(lcNotifications).noquote()
                                 << "no notification server:" << reply.error().message();
                             return;
                         }
                         bool markup = reply.value().contains(QStringLiteral("body-markup"));
                         notify(bus, summary, markup ? body.toHtmlEscaped() : body);
                     });
}

namespace Platform::backend {
template <> std::unique_ptr<Notifications> make<Notifications>() {
    return std::make_unique<FreedesktopNotifications>();
}
} // namespace Platform::backend

} // namespace kivro
