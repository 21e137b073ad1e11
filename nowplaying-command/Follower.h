#pragma once

#include "Artwork.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QTimer>
#include <QVariantMap>

#include <nlohmann/json.hpp>

#include <map>
#include <optional>

namespace kivro::nowplaying {

inline const QString kNamePrefix = QStringLiteral("org.mpris.MediaPlayer2.");
inline const QString kObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");
inline const QString kRootInterface = QStringLiteral("org.mpris.MediaPlayer2");
inline const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

// Follows the session's MPRIS players and prints the followed one's state as adapter lines on
// standard output: a whole payload when the followed player changes, diffs after that. The player
// followed is the one that last started playing, else the one seen last. Players are read when
// they signal a change, never polled, and at most once per `debounce` milliseconds.
class Follower final : public QObject, protected QDBusContext {
    Q_OBJECT
public:
    Follower(QDBusConnection bus, int debounceMs, QObject* parent = nullptr);

    // Subscribes to the bus and reads the players already there; false without a session bus.
    bool start();

private slots:
    void nameOwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner);
    void propertiesChanged(const QString& interface, const QVariantMap& changed,
                           const QStringList& invalidated);
    void seeked(qlonglong position);

private:
    struct Player {
        QString owner;
        QString status;
        std::optional<QString> desktopEntry;
        quint64 seen = 0;
        quint64 started = 0;
    };

    void addPlayer(const QString& name, const QString& owner);
    void readRoot(const QString& name);
    void readStatus(const QString& name);
    void setStatus(Player& player, const QString& status);
    QString followed() const;
    void schedule();
    void refresh();
    void apply(const QString& name, const QVariantMap& properties);
    void write(const QString& player, nlohmann::json payload);

    QDBusConnection m_bus;
    int m_debounceMs;
    std::map<QString, Player> m_players;
    quint64 m_counter = 0;
    QTimer m_debounce;
    bool m_reading = false;
    bool m_again = false;

    bool m_wroteAny = false;
    QString m_lastPlayer;
    nlohmann::json m_last = nlohmann::json::object();

    Artwork m_artwork;
    QString m_artURL;
    std::optional<std::string> m_artBase64;
};

} // namespace kivro::nowplaying
