#include "Follower.h"

#include "MprisState.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDateTime>

#include <cerrno>
#include <cstdlib>
#include <unistd.h>

namespace kivro::nowplaying {

namespace {

constexpr int kCallTimeoutMs = 2000;

QDBusPendingCall getAll(QDBusConnection& bus, const QString& name, const QString& interface) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        name, kObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"));
    call << interface;
    return bus.asyncCall(call, kCallTimeoutMs);
}

// Writes the whole line or ends the process: nobody reads a broken pipe.
void writeLine(const std::string& line) {
    std::size_t done = 0;
    while (done < line.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            std::_Exit(0);
        done += static_cast<std::size_t>(n);
    }
}

} // namespace

Follower::Follower(QDBusConnection bus, int debounceMs, QObject* parent)
    : QObject(parent), m_bus(std::move(bus)), m_debounceMs(debounceMs) {
    m_debounce.setSingleShot(true);
    connect(&m_debounce, &QTimer::timeout, this, &Follower::refresh);
}

bool Follower::start() {
    if (!m_bus.isConnected())
        return false;
    m_bus.connect(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                  QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameOwnerChanged"), this,
                  SLOT(nameOwnerChanged(QString, QString, QString)));
    m_bus.connect(QString(), kObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                  QStringLiteral("PropertiesChanged"), this,
                  SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
    m_bus.connect(QString(), kObjectPath, kPlayerInterface, QStringLiteral("Seeked"), this,
                  SLOT(seeked(qlonglong)));
    const QStringList names = m_bus.interface()->registeredServiceNames().value();
    for (const QString& name : names) {
        if (name.startsWith(kNamePrefix))
            addPlayer(name, m_bus.interface()->serviceOwner(name).value());
    }
    schedule();
    return true;
}

void Follower::addPlayer(const QString& name, const QString& owner) {
    Player& player = m_players[name];
    player.owner = owner;
    player.seen = ++m_counter;
    readRoot(name);
    readStatus(name);
}

void Follower::readStatus(const QString& name) {
    auto* watcher = new QDBusPendingCallWatcher(getAll(m_bus, name, kPlayerInterface), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, name](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        QDBusPendingReply<QVariantMap> reply = *w;
        const auto it = m_players.find(name);
        if (reply.isError() || it == m_players.end())
            return;
        if (auto status = textValue(reply.value().value(QStringLiteral("PlaybackStatus"))))
            setStatus(it->second, *status);
        schedule();
    });
}

void Follower::readRoot(const QString& name) {
    auto* watcher = new QDBusPendingCallWatcher(getAll(m_bus, name, kRootInterface), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, name](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        QDBusPendingReply<QVariantMap> reply = *w;
        const auto it = m_players.find(name);
        if (reply.isError() || it == m_players.end())
            return;
        it->second.desktopEntry = textValue(reply.value().value(QStringLiteral("DesktopEntry")));
        schedule();
    });
}

void Follower::setStatus(Player& player, const QString& status) {
    if (status == QLatin1String("Playing") && player.status != QLatin1String("Playing"))
        player.started = ++m_counter;
    player.status = status;
}

QString Follower::followed() const {
    const std::pair<const QString, Player>* best = nullptr;
    for (const auto& entry : m_players) {
        if (entry.second.started > 0 && (!best || entry.second.started > best->second.started))
            best = &entry;
    }
    if (!best) {
        for (const auto& entry : m_players) {
            if (!best || entry.second.seen > best->second.seen)
                best = &entry;
        }
    }
    return best ? best->first : QString();
}

void Follower::nameOwnerChanged(const QString& name, const QString&, const QString& newOwner) {
    if (!name.startsWith(kNamePrefix))
        return;
    if (newOwner.isEmpty())
        m_players.erase(name);
    else
        addPlayer(name, newOwner);
    schedule();
}

void Follower::propertiesChanged(const QString& interface, const QVariantMap& changed,
                                 const QStringList& invalidated) {
    const QString sender = message().service();
    bool ours = false;
    for (auto& [name, player] : m_players) {
        if (player.owner != sender)
            continue;
        ours = true;
        if (interface == kPlayerInterface) {
            if (auto status = textValue(changed.value(QStringLiteral("PlaybackStatus"))))
                setStatus(player, *status);
            else if (invalidated.contains(QStringLiteral("PlaybackStatus")))
                readStatus(name);
        } else if (interface == kRootInterface) {
            if (changed.contains(QStringLiteral("DesktopEntry")))
                player.desktopEntry = textValue(changed.value(QStringLiteral("DesktopEntry")));
            else if (invalidated.contains(QStringLiteral("DesktopEntry")))
                readRoot(name);
        }
    }
    if (ours)
        schedule();
}

void Follower::seeked(qlonglong) {
    const QString sender = message().service();
    const QString name = followed();
    const auto it = m_players.find(name);
    if (it != m_players.end() && it->second.owner == sender)
        schedule();
}

void Follower::schedule() {
    if (!m_debounce.isActive())
        m_debounce.start(m_debounceMs);
}

void Follower::refresh() {
    const QString name = followed();
    if (name.isEmpty()) {
        write(QString(), nlohmann::json::object());
        return;
    }
    if (m_reading) {
        m_again = true;
        return;
    }
    m_reading = true;
    auto* watcher = new QDBusPendingCallWatcher(getAll(m_bus, name, kPlayerInterface), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, name](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        m_reading = false;
        QDBusPendingReply<QVariantMap> reply = *w;
        if (!reply.isError())
            apply(name, reply.value());
        if (m_again || followed() != name) {
            m_again = false;
            schedule();
        }
    });
}

void Follower::apply(const QString& name, const QVariantMap& properties) {
    const auto it = m_players.find(name);
    if (it == m_players.end() || followed() != name)
        return;
    if (auto status = textValue(properties.value(QStringLiteral("PlaybackStatus"))))
        setStatus(it->second, *status);
    nlohmann::json out = payload(properties, it->second.desktopEntry, QDateTime::currentDateTimeUtc());
    out["player"] = name.toStdString();

    const QVariantMap metadata = metadataMap(properties.value(QStringLiteral("Metadata")));
    const QString artURL = textValue(metadata.value(QStringLiteral("mpris:artUrl"))).value_or(QString());
    if (artURL != m_artURL) {
        m_artURL = artURL;
        m_artBase64.reset();
        if (!artURL.isEmpty()) {
            m_artwork.load(artURL, [this, artURL](std::optional<QByteArray> bytes) {
                if (!bytes || artURL != m_artURL)
                    return;
                m_artBase64 = bytes->toBase64().toStdString();
                schedule();
            });
        }
    }
    if (m_artBase64)
        out["artworkData"] = *m_artBase64;
    write(name, std::move(out));
}

void Follower::write(const QString& player, nlohmann::json next) {
    nlohmann::json line;
    if (!m_wroteAny || player != m_lastPlayer) {
        line = {{"diff", false}, {"payload", next}};
    } else {
        nlohmann::json changes = diff(m_last, next);
        if (changes.empty())
            return;
        line = {{"diff", true}, {"payload", std::move(changes)}};
    }
    m_wroteAny = true;
    m_lastPlayer = player;
    m_last = std::move(next);
    writeLine(line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
}

} // namespace kivro::nowplaying
