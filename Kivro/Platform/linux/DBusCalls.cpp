#include "Kivro/Platform/linux/DBusCalls.h"

#include <QDBusPendingCallWatcher>

namespace kivro::dbus {

void send(const QDBusConnection& bus, QDBusMessage call, QObject* context,
          std::function<void(const QDBusMessage&)> done, int timeoutMs, Start start) {
    call.setAutoStartService(start == Start::ifNeeded);
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, timeoutMs), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context, [watcher, done = std::move(done)] {
        watcher->deleteLater();
        if (done)
            done(watcher->reply());
    });
}

void hasOwner(const QDBusConnection& bus, const QString& name, QObject* context,
              std::function<void(bool)> done) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    call << name;
    send(bus, call, context, [done = std::move(done)](const QDBusMessage& reply) {
        done(isReply(reply) && !reply.arguments().isEmpty() && reply.arguments().first().toBool());
    });
}

bool isReply(const QDBusMessage& message) {
    return message.type() == QDBusMessage::ReplyMessage;
}

} // namespace kivro::dbus
