#pragma once

#include "Kivro/Platform/HotKeys.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QString>
#include <QTimer>
#include <QVariantMap>

#include <chrono>
#include <map>
#include <memory>
#include <set>

namespace kivro {

class X11HotKeys;

// Shortcuts through the desktop portal's GlobalShortcuts service, for a Wayland session, where no
// app may take keys for the whole desktop by itself. The grabs of one event-loop turn are offered
// together in one session; the desktop asks the user to confirm them (or pick the key of one Kivro
// proposes none for) and remembers the answer for the app's next start. Until the desktop answers,
// each key with a chord is also grabbed through X11 (heard only in X11 apps), so a desktop that
// never binds leaves those; once it binds, its answer alone counts. An answer that binds none of
// Kivro's keys is no binding: the X11 keys stay, as when the desktop refuses.
// KDE's desktop is asked through its own shortcut service (KGlobalAccel) instead: its portal of
// Plasma 5 binds nothing, and there the keys are listed under "Kivro" in its shortcut settings.
class PortalHotKeys final : public HotKeys {
    Q_OBJECT
public:
    // How long the desktop may take to answer before the wait is reported.
    static constexpr std::chrono::milliseconds kConfirmWait{15000};

    explicit PortalHotKeys(const QDBusConnection& bus, std::chrono::milliseconds confirmWait = kConfirmWait,
                           QObject* parent = nullptr);
    ~PortalHotKeys() override;

    // The backend for a session: the portal in a Wayland session, else X11 grabs. Whether the
    // session has the portal is found out without waiting: where it has none, the portal backend
    // keeps the X11 grabs (through XWayland they see only X11 windows' keys, which
    // `reachesEveryApp` then says).
    static std::unique_ptr<HotKeys> forSession(bool waylandSession, const QDBusConnection& bus);

    bool grab(const KeyChord& chord, std::uint32_t id) override;
    void describe(std::uint32_t id, const QString& name, const QString& title) override;
    bool reachesEveryApp(std::uint32_t id) const override { return m_bound.contains(id); }
    QString keyText(std::uint32_t id) const override;
    bool needsKeyForEveryAction() const override { return true; }

    // "CTRL+ALT+g": the trigger format of the desktop's shortcut settings; empty for no key.
    static QString trigger(const KeyChord& chord);

private slots:
    void kdeShortcutPressed(const QString& component, const QString& action, qlonglong timestamp);
    void kdeShortcutChanged(const QStringList& actionId, const QList<int>& keys);
    void sessionCreated(uint response, const QVariantMap& results);
    void shortcutsBound(uint response, const QVariantMap& results);
    void activated(const QDBusMessage& message);
    void shortcutsChanged(const QDBusMessage& message);
    void confirmationLate();

private:
    struct Shortcut {
        QString name;
        QString title;
        KeyChord chord;
    };
    void scheduleBind();
    void bind();
    // Listens for the Response of the request `token` names before it is made, so no answer is missed.
    QString watchRequest(const char* slot);
    void fail(const QString& why);
    // From now on only the X11 grabs count.
    void giveUp();
    // Takes the keys the desktop describes for the shortcuts in `entries` (a(sa{sv})).
    void takeTriggers(const QVariant& entries);
    void releaseX11Keys();
    // Whether the desktop's answer binds any of Kivro's keys: one that gives none of the shortcuts
    // Kivro proposed a key for a key of its own has bound nothing the user can press.
    bool bindsAKey() const;
    // Binds through KDE's shortcut service, once it has said whether it runs.
    void bindWithKde();
    void kdeBound(std::shared_ptr<int> pending);

    enum class Route { unknown, asking, portal, kde };
    Route m_route = Route::unknown;

    QDBusConnection m_bus;
    std::map<std::uint32_t, Shortcut> m_shortcuts;
    std::map<std::uint32_t, std::pair<QString, QString>> m_descriptions;
    std::set<std::uint32_t> m_bound;
    // The desktop's words for each bound shortcut's key; empty for one bound without a key.
    std::map<std::uint32_t, QString> m_triggers;
    // The keys KDE's shortcut service answered for each shortcut, while they are not yet the binding.
    std::map<std::uint32_t, QString> m_kdeTriggers;
    // The answers KDE's service still owes for the latest binding; earlier ones are stale.
    std::shared_ptr<int> m_kdePending;
    // The X11 grabs held while the desktop has not answered, or since it failed.
    std::unique_ptr<X11HotKeys> m_x11;
    QTimer m_confirmWait;
    QString m_session;
    QString m_request;
    const char* m_requestSlot = nullptr;
    bool m_creating = false;
    bool m_bindQueued = false;
    bool m_failed = false;
    int m_tokens = 0;
};

} // namespace kivro
