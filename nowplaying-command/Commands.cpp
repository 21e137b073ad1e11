#include "Commands.h"

#include "Follower.h"
#include "MprisState.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>

#include <cstdlib>

namespace kivro::nowplaying {

namespace {

constexpr int kCallTimeoutMs = 3000;

QVariant property(QDBusConnection& bus, const QString& name, const QString& interface, const QString& key) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        name, kObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << interface << key;
    const QDBusMessage reply = bus.call(call, QDBus::Block, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().constFirst().value<QDBusVariant>().variant();
}

// The player the app shows when it named one that is still there; else one that plays, else one
// that is paused, else any.
QString target(QDBusConnection& bus) {
    QStringList players;
    for (const QString& name : bus.interface()->registeredServiceNames().value()) {
        if (name.startsWith(kNamePrefix))
            players << name;
    }
    players.sort();
    const QString named = QString::fromLocal8Bit(qgetenv(kPlayerVariable));
    if (!named.isEmpty() && players.contains(named))
        return named;
    QString paused;
    for (const QString& name : players) {
        const auto status =
            textValue(property(bus, name, kPlayerInterface, QStringLiteral("PlaybackStatus")));
        if (status == QStringLiteral("Playing"))
            return name;
        if (status == QStringLiteral("Paused") && paused.isEmpty())
            paused = name;
    }
    if (!paused.isEmpty())
        return paused;
    return players.value(0);
}

int call(QDBusConnection& bus, const QString& name, const QString& interface, const QString& method,
         const QVariantList& arguments = {}) {
    QDBusMessage message = QDBusMessage::createMethodCall(name, kObjectPath, interface, method);
    message.setArguments(arguments);
    const QDBusMessage reply = bus.call(message, QDBus::Block, kCallTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage ? 0 : 1;
}

// Whole microseconds in decimal digits, as the app sends them.
std::optional<qlonglong> microseconds(const QString& text) {
    if (text.isEmpty() || text.size() > 18)
        return std::nullopt;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    return text.toLongLong();
}

} // namespace

int runCommand(QDBusConnection bus, const QStringList& arguments) {
    const QString command = arguments.value(0);
    const bool send = command == QLatin1String("send") && arguments.size() == 2;
    const bool seek = command == QLatin1String("seek") && arguments.size() == 2;
    const bool raise = command == QLatin1String("raise") && arguments.size() == 1;
    static const QMap<QString, QString> sends = {{QStringLiteral("2"), QStringLiteral("PlayPause")},
                                                 {QStringLiteral("4"), QStringLiteral("Next")},
                                                 {QStringLiteral("5"), QStringLiteral("Previous")}};
    if ((send && !sends.contains(arguments[1])) || (seek && !microseconds(arguments[1])) ||
        (!send && !seek && !raise))
        return 2;
    if (!bus.isConnected())
        return 1;
    const QString name = target(bus);
    if (name.isEmpty())
        return 1;
    if (send)
        return call(bus, name, kPlayerInterface, sends.value(arguments[1]));
    if (raise)
        return call(bus, name, kRootInterface, QStringLiteral("Raise"));
    if (property(bus, name, kPlayerInterface, QStringLiteral("CanSeek")) != QVariant(true))
        return 1;
    const QVariantMap metadata =
        metadataMap(property(bus, name, kPlayerInterface, QStringLiteral("Metadata")));
    const QVariant track = metadata.value(QStringLiteral("mpris:trackid"));
    QDBusObjectPath trackPath;
    if (track.metaType() == QMetaType::fromType<QDBusObjectPath>())
        trackPath = track.value<QDBusObjectPath>();
    else if (track.metaType() == QMetaType::fromType<QString>())
        trackPath = QDBusObjectPath(track.toString());
    if (trackPath.path().isEmpty())
        return 1;
    return call(bus, name, kPlayerInterface, QStringLiteral("SetPosition"),
                {QVariant::fromValue(trackPath), QVariant::fromValue(*microseconds(arguments[1]))});
}

} // namespace kivro::nowplaying
