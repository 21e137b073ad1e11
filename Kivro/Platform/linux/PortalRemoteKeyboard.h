#pragma once

#include "Kivro/Platform/KeyStore.h"
#include "Kivro/Platform/RemoteKeyboard.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace kivro {

// The keyboard of the desktop portal's RemoteDesktop service. One session, made at the first open
// and kept for the process; the desktop's restore token lives in the key store (it lets its holder
// type into any app), so a later start needs no new consent; the desktop closes the session when
// the process ends. A refusal holds for the process.
class PortalRemoteKeyboard final : public QObject, public RemoteKeyboard {
    Q_OBJECT
public:
    // The key store's item that holds the restore token.
    static constexpr const char* kTokenAccount = "remote-desktop-token";

    PortalRemoteKeyboard(const QDBusConnection& bus, KeyStore& store, QObject* parent = nullptr);

    void open(std::function<void(Access)> done) override;
    void send(unsigned modifiers, KeySender::Key key, std::function<void(bool sent)> done) override;

private slots:
    void sessionClosed();

private:
    void createSession();
    void selectDevices();
    void start();
    void keepToken(const QString& token);
    void finish(Access access);
    void closeSession();

    QDBusConnection m_bus;
    KeyStore& m_store;
    // The answer that holds until the session closes: ready, refused or missing.
    std::optional<Access> m_known;
    bool m_opening = false;
    QString m_session;
    QString m_token;
    std::vector<std::function<void(Access)>> m_waiting;
};

} // namespace kivro
