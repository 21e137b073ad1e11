#pragma once

#include "Kivro/Platform/FrontApp.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>

#include <array>
#include <atomic>
#include <optional>

namespace kivro {

// The screen saver's ActiveChanged on the session bus (the freedesktop name, else GNOME's), else
// logind's LockedHint of this session. Followed from the services' signals, with one question to
// each owner that appears; nothing waits for an answer and nothing starts a service that is not
// running. The first ask starts the following (on the GUI thread); until an answer arrives the
// screen counts as unlocked. Safe to ask from any thread.
class DBusScreenLock final : public QObject, public ScreenLock {
    Q_OBJECT
public:
    explicit DBusScreenLock(QDBusConnection session = QDBusConnection::sessionBus(),
                            QDBusConnection system = QDBusConnection::systemBus());

    bool isLocked() override;

private slots:
    void onActiveChanged(const QDBusMessage& message);
    void onSessionProperties(const QDBusMessage& message);

private:
    struct Saver {
        QString name;
        QString path;
        QString owner;
        std::optional<bool> active;
    };

    void follow();
    void ownerChanged(std::size_t saver, const QString& owner);
    void askActive(std::size_t saver);
    void followLogind();
    void askLockedHint();
    void update();

    QDBusConnection m_session;
    QDBusConnection m_system;
    std::atomic<bool> m_following = false;
    std::atomic<bool> m_locked = false;
    std::array<Saver, 2> m_savers;
    QString m_logindOwner;
    QString m_sessionPath;
    std::optional<bool> m_lockedHint;
};

} // namespace kivro
