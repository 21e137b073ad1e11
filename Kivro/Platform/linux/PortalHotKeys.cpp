#include "Kivro/Platform/linux/PortalHotKeys.h"

#include "Kivro/Platform/DesktopSession.h"
#include "Kivro/Platform/linux/X11HotKeys.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QKeySequence>
#include <QLoggingCategory>
#include <QMetaObject>

namespace kivro {

// One entry of the portal's a(sa{sv}) shortcut lists.
struct PortalShortcutEntry {
    QString id;
    QVariantMap options;
};

QDBusArgument& operator<<(QDBusArgument& out, const PortalShortcutEntry& entry) {
    out.beginStructure();
    out << entry.id << entry.options;
    out.endStructure();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, PortalShortcutEntry& entry) {
    in.beginStructure();
    in >> entry.id >> entry.options;
    in.endStructure();
    return in;
}

} // namespace kivro

Q_DECLARE_METATYPE(kivro::PortalShortcutEntry)

namespace kivro {

namespace {
Q_LOGGING_CATEGORY(portalKeysLog, "com.nelu.kivro.hotkeys")

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");

// KDE's own shortcut service, and the component its settings list Kivro's keys under.
const QString kKdeService = QStringLiteral("org.kde.kglobalaccel");
const QString kKdePath = QStringLiteral("/kglobalaccel");
const QString kKdeInterface = QStringLiteral("org.kde.KGlobalAccel");
const QString kKdeComponent = QStringLiteral("kivro");
const QString kKdeComponentPath = QStringLiteral("/component/kivro");
// Its setShortcut flags.
constexpr uint kKdeIsDefault = 1;
constexpr uint kKdeSetPresent = 2;

// A chord as Qt's key code, which KDE's service speaks; 0 for none.
int qtKey(const KeyChord& chord) {
    int key = 0;
    if (chord.keysym == 0x20 || (chord.keysym >= '0' && chord.keysym <= '9'))
        key = static_cast<int>(chord.keysym);
    else if (chord.keysym >= 'a' && chord.keysym <= 'z')
        key = static_cast<int>(chord.keysym - 'a' + Qt::Key_A);
    if (key == 0)
        return 0;
    if (chord.modifiers & KeyChord::Control)
        key |= Qt::ControlModifier;
    if (chord.modifiers & KeyChord::Alt)
        key |= Qt::AltModifier;
    if (chord.modifiers & KeyChord::Shift)
        key |= Qt::ShiftModifier;
    if (chord.modifiers & KeyChord::Super)
        key |= Qt::MetaModifier;
    return key;
}

// A key code KDE's service answered, in the app's words where it has them.
QString keyWords(int code) {
    KeyChord chord;
    const int key = code & ~int(Qt::KeyboardModifierMask);
    if (key == Qt::Key_Space || (key >= '0' && key <= '9'))
        chord.keysym = static_cast<std::uint32_t>(key);
    else if (key >= Qt::Key_A && key <= Qt::Key_Z)
        chord.keysym = static_cast<std::uint32_t>(key - Qt::Key_A + 'a');
    chord.modifiers = (code & Qt::ControlModifier ? KeyChord::Control : 0u) |
                      (code & Qt::AltModifier ? KeyChord::Alt : 0u) |
                      (code & Qt::ShiftModifier ? KeyChord::Shift : 0u) |
                      (code & Qt::MetaModifier ? KeyChord::Super : 0u);
    const QString text = chord.text();
    return text.isEmpty() ? QKeySequence(code).toString(QKeySequence::NativeText) : text;
}

void registerTypes() {
    static const bool registered = [] {
        qDBusRegisterMetaType<PortalShortcutEntry>();
        qDBusRegisterMetaType<QList<PortalShortcutEntry>>();
        return true;
    }();
    (void)registered;
}

} // namespace

PortalHotKeys::PortalHotKeys(const QDBusConnection& bus, std::chrono::milliseconds confirmWait,
                             QObject* parent)
    : HotKeys(parent), m_bus(bus), m_x11(std::make_unique<X11HotKeys>(false)) {
    registerTypes();
    connect(m_x11.get(), &HotKeys::pressed, this, &HotKeys::pressed);
    m_confirmWait.setSingleShot(true);
    m_confirmWait.setInterval(confirmWait);
    connect(&m_confirmWait, &QTimer::timeout, this, &PortalHotKeys::confirmationLate);
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("Activated"), this,
                  SLOT(activated(QDBusMessage)));
    // The user gave a shortcut another key in the desktop's settings.
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("ShortcutsChanged"), this,
                  SLOT(shortcutsChanged(QDBusMessage)));
    m_bus.connect(kKdeService, kKdeComponentPath, QStringLiteral("org.kde.kglobalaccel.Component"),
                  QStringLiteral("globalShortcutPressed"), this,
                  SLOT(kdeShortcutPressed(QString, QString, qlonglong)));
    m_bus.connect(kKdeService, kKdePath, kKdeInterface, QStringLiteral("yourShortcutGotChanged"), this,
                  SLOT(kdeShortcutChanged(QStringList, QList<int>)));
}

PortalHotKeys::~PortalHotKeys() = default;

std::unique_ptr<HotKeys> PortalHotKeys::forSession(bool waylandSession, const QDBusConnection& bus) {
    if (!waylandSession)
        return std::make_unique<X11HotKeys>();
    if (bus.isConnected())
        return std::make_unique<PortalHotKeys>(bus);
    qCInfo(portalKeysLog)
        << "no shortcut portal in this Wayland session: keys reach Kivro only from X11 windows";
    return std::make_unique<X11HotKeys>(false);
}

QString PortalHotKeys::trigger(const KeyChord& chord) {
    return chord.spelled({"CTRL", "ALT", "SHIFT", "LOGO", "space", false});
}

void PortalHotKeys::describe(std::uint32_t id, const QString& name, const QString& title) {
    m_descriptions[id] = {name, title};
}

bool PortalHotKeys::grab(const KeyChord& chord, std::uint32_t id) {
    auto described = m_descriptions.find(id);
    Shortcut shortcut{QStringLiteral("shortcut-%1").arg(id), QString(), chord};
    if (described != m_descriptions.end()) {
        shortcut.name = described->second.first;
        shortcut.title = described->second.second;
    }
    m_shortcuts[id] = shortcut;
    m_bound.erase(id);
    // Some desktops offer the service and never bind: until this one answers, the key is at least
    // heard in X11 apps.
    m_x11->release(id);
    const bool x11 = chord.keysym != 0 && m_x11->grab(chord, id);
    if (m_failed)
        return x11;
    scheduleBind();
    return true;
}

void PortalHotKeys::scheduleBind() {
    if (m_bindQueued)
        return;
    m_bindQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_bindQueued = false;
            bind();
        },
        Qt::QueuedConnection);
}

QString PortalHotKeys::watchRequest(const char* slot) {
    const QString token = QStringLiteral("kivro%1").arg(++m_tokens);
    QString sender = m_bus.baseService().mid(1);
    sender.replace(u'.', u'_');
    if (!m_request.isEmpty())
        m_bus.disconnect(QString(), m_request, QStringLiteral("org.freedesktop.portal.Request"),
                         QStringLiteral("Response"), this, m_requestSlot);
    m_request = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
    m_requestSlot = slot;
    m_bus.connect(QString(), m_request, QStringLiteral("org.freedesktop.portal.Request"),
                  QStringLiteral("Response"), this, slot);
    return token;
}

void PortalHotKeys::fail(const QString& why) {
    qCWarning(portalKeysLog).noquote()
        << "desktop shortcuts are not available:" << why << "- Kivro's keys reach it only from X11 apps";
    giveUp();
}

void PortalHotKeys::giveUp() {
    m_confirmWait.stop();
    m_failed = true;
    m_bound.clear();
    m_triggers.clear();
    emit reachChanged();
}

void PortalHotKeys::bind() {
    if (m_failed || m_creating || m_route == Route::asking)
        return;
    if (m_route == Route::unknown) {
        m_route = Route::asking;
        QDBusMessage ask = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
        ask.setArguments({kKdeService});
        auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(ask), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
            watcher->deleteLater();
            const QDBusPendingReply<bool> reply = *watcher;
            m_route = !reply.isError() && reply.value() ? Route::kde : Route::portal;
            bind();
        });
        return;
    }
    if (m_route == Route::kde) {
        bindWithKde();
        return;
    }
    if (!m_session.isEmpty()) {
        // Shortcuts are bound once per session: later grabs are offered again in a new one.
        m_bus.asyncCall(QDBusMessage::createMethodCall(
            kService, m_session, QStringLiteral("org.freedesktop.portal.Session"), QStringLiteral("Close")));
        m_session.clear();
    }
    m_creating = true;
    m_confirmWait.start();
    const QString token = watchRequest(SLOT(sessionCreated(uint, QVariantMap)));
    QDBusMessage create =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("CreateSession"));
    create.setArguments({QVariantMap{{QStringLiteral("handle_token"), token},
                                     {QStringLiteral("session_handle_token"), token}}});
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(create), this);
    connect(
        watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
            watcher->deleteLater();
            if (!watcher->isError())
                return;
            m_creating = false;
            switch (watcher->error().type()) {
            case QDBusError::ServiceUnknown:
            case QDBusError::UnknownObject:
            case QDBusError::UnknownInterface:
            case QDBusError::UnknownMethod:
                qCInfo(portalKeysLog)
                    << "no shortcut portal in this Wayland session: keys reach Kivro only from X11 windows";
                giveUp();
                break;
            default:
                fail(watcher->error().message());
            }
        });
}

void PortalHotKeys::sessionCreated(uint response, const QVariantMap& results) {
    m_creating = false;
    if (response != 0) {
        fail(QStringLiteral("the desktop refused a shortcut session"));
        return;
    }
    const QVariant handle = results.value(QStringLiteral("session_handle"));
    // A string by the portal's word, an object path from some desktops.
    m_session = handle.metaType() == QMetaType::fromType<QDBusObjectPath>()
                    ? handle.value<QDBusObjectPath>().path()
                    : handle.toString();
    if (m_session.isEmpty()) {
        fail(QStringLiteral("the desktop gave no shortcut session"));
        return;
    }
    QList<PortalShortcutEntry> entries;
    for (const auto& [id, shortcut] : m_shortcuts) {
        QVariantMap options{
            {QStringLiteral("description"), shortcut.title.isEmpty() ? shortcut.name : shortcut.title}};
        const QString preferred = trigger(shortcut.chord);
        if (!preferred.isEmpty())
            options.insert(QStringLiteral("preferred_trigger"), preferred);
        entries.append({shortcut.name, options});
    }
    const QString token = watchRequest(SLOT(shortcutsBound(uint, QVariantMap)));
    QDBusMessage bindCall =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("BindShortcuts"));
    bindCall.setArguments({QVariant::fromValue(QDBusObjectPath(m_session)), QVariant::fromValue(entries),
                           QString(), QVariantMap{{QStringLiteral("handle_token"), token}}});
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(bindCall), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        if (watcher->isError())
            fail(watcher->error().message());
    });
}

void PortalHotKeys::shortcutsBound(uint response, const QVariantMap& results) {
    if (!m_confirmWait.isActive())
        qCInfo(portalKeysLog) << "the desktop answered for Kivro's shortcuts at last";
    m_confirmWait.stop();
    m_bound.clear();
    m_triggers.clear();
    if (response != 0) {
        // The user's no replaces the X11 keys.
        releaseX11Keys();
        qCWarning(portalKeysLog) << "the desktop's shortcuts were not confirmed; Kivro's keys stay off";
        emit reachChanged();
        return;
    }
    takeTriggers(results.value(QStringLiteral("shortcuts")));
    if (!bindsAKey()) {
        fail(QStringLiteral("the desktop answered without binding any of Kivro's keys"));
        return;
    }
    releaseX11Keys();
    emit reachChanged();
}

bool PortalHotKeys::bindsAKey() const {
    bool proposed = false;
    for (const auto& [id, shortcut] : m_shortcuts) {
        if (qtKey(shortcut.chord) == 0)
            continue;
        proposed = true;
        const auto trigger = m_triggers.find(id);
        if (m_bound.contains(id) && trigger != m_triggers.end() && !trigger->second.isEmpty())
            return true;
    }
    // With no key proposed, a shortcut bound at all is the user's to give a key.
    return !proposed && !m_bound.empty();
}

void PortalHotKeys::bindWithKde() {
    m_confirmWait.start();
    m_kdeTriggers.clear();
    auto pending = std::make_shared<int>(0);
    m_kdePending = pending;
    const auto call = [this](const QString& method, const QVariantList& arguments) {
        QDBusMessage message = QDBusMessage::createMethodCall(kKdeService, kKdePath, kKdeInterface, method);
        message.setArguments(arguments);
        return m_bus.asyncCall(message);
    };
    for (const auto& [id, shortcut] : m_shortcuts) {
        const QStringList actionId{kKdeComponent, shortcut.name, QStringLiteral("Kivro"),
                                   shortcut.title.isEmpty() ? shortcut.name : shortcut.title};
        const int key = qtKey(shortcut.chord);
        const QList<int> keys = key ? QList<int>{key} : QList<int>{};
        // The service answers in order: the action, the key its settings offer to restore, then the
        // key in use, which stays one the user set there before.
        call(QStringLiteral("doRegister"), {actionId});
        call(QStringLiteral("setShortcut"), {actionId, QVariant::fromValue(keys), kKdeIsDefault});
        auto* watcher = new QDBusPendingCallWatcher(
            call(QStringLiteral("setShortcut"), {actionId, QVariant::fromValue(keys), kKdeSetPresent}), this);
        ++*pending;
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, id, pending] {
            watcher->deleteLater();
            if (m_kdePending != pending)
                return;
            const QDBusPendingReply<QList<int>> reply = *watcher;
            if (reply.isError()) {
                m_kdePending.reset();
                fail(reply.error().message());
                return;
            }
            const QList<int> keys = reply.value();
            m_kdeTriggers[id] = keys.isEmpty() ? QString() : keyWords(keys.first());
            if (--*pending == 0)
                kdeBound(pending);
        });
    }
}

void PortalHotKeys::kdeBound(std::shared_ptr<int> pending) {
    // Bound only where the desktop's settings list it.
    auto* watcher = new QDBusPendingCallWatcher(
        m_bus.asyncCall(QDBusMessage::createMethodCall(kKdeService, kKdePath, kKdeInterface,
                                                       QStringLiteral("allComponents"))),
        this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, pending] {
        watcher->deleteLater();
        if (m_kdePending != pending)
            return;
        m_kdePending.reset();
        const QDBusPendingReply<QList<QDBusObjectPath>> reply = *watcher;
        if (reply.isError()) {
            fail(reply.error().message());
            return;
        }
        if (!reply.value().contains(QDBusObjectPath(kKdeComponentPath))) {
            fail(QStringLiteral("the desktop does not list Kivro's shortcuts"));
            return;
        }
        if (!m_confirmWait.isActive())
            qCInfo(portalKeysLog) << "the desktop answered for Kivro's shortcuts at last";
        m_confirmWait.stop();
        m_bound.clear();
        m_triggers = m_kdeTriggers;
        for (const auto& [id, trigger] : m_kdeTriggers)
            m_bound.insert(id);
        if (!bindsAKey()) {
            fail(QStringLiteral("the desktop bound none of Kivro's keys"));
            return;
        }
        releaseX11Keys();
        emit reachChanged();
    });
}

void PortalHotKeys::kdeShortcutPressed(const QString& component, const QString& action, qlonglong) {
    if (component != kKdeComponent || m_route != Route::kde)
        return;
    for (const auto& [id, entry] : m_shortcuts) {
        if (entry.name == action && m_bound.contains(id)) {
            emit pressed(id);
            return;
        }
    }
}

void PortalHotKeys::kdeShortcutChanged(const QStringList& actionId, const QList<int>& keys) {
    if (actionId.size() < 2 || actionId[0] != kKdeComponent || m_route != Route::kde)
        return;
    for (const auto& [id, entry] : m_shortcuts) {
        if (entry.name == actionId[1] && m_bound.contains(id)) {
            m_triggers[id] = keys.isEmpty() ? QString() : keyWords(keys.first());
            emit reachChanged();
            return;
        }
    }
}

void PortalHotKeys::confirmationLate() {
    qCWarning(portalKeysLog).noquote()
        << QStringLiteral("the desktop has not confirmed Kivro's shortcuts in %1 s; until it does, their "
                          "keys reach Kivro only from X11 apps")
               .arg(m_confirmWait.interval() / 1000.0);
    emit reachChanged();
}

void PortalHotKeys::releaseX11Keys() {
    for (const auto& [id, shortcut] : m_shortcuts)
        m_x11->release(id);
}

void PortalHotKeys::takeTriggers(const QVariant& entries) {
    for (const PortalShortcutEntry& entry : qdbus_cast<QList<PortalShortcutEntry>>(entries)) {
        for (const auto& [id, shortcut] : m_shortcuts) {
            if (shortcut.name != entry.id)
                continue;
            m_bound.insert(id);
            m_triggers[id] = entry.options.value(QStringLiteral("trigger_description")).toString().trimmed();
        }
    }
}

void PortalHotKeys::shortcutsChanged(const QDBusMessage& message) {
    const QVariantList arguments = message.arguments();
    if (arguments.size() < 2 || m_session.isEmpty() ||
        arguments[0].value<QDBusObjectPath>().path() != m_session)
        return;
    takeTriggers(arguments[1]);
    emit reachChanged();
}

QString PortalHotKeys::keyText(std::uint32_t id) const {
    if (!m_bound.contains(id))
        return m_x11->keyText(id);
    const auto trigger = m_triggers.find(id);
    return trigger == m_triggers.end() ? QString() : trigger->second;
}

void PortalHotKeys::activated(const QDBusMessage& message) {
    const QVariantList arguments = message.arguments();
    if (arguments.size() < 2 || arguments[0].value<QDBusObjectPath>().path() != m_session)
        return;
    const QString shortcut = arguments[1].toString();
    for (const auto& [id, entry] : m_shortcuts) {
        if (entry.name == shortcut) {
            emit pressed(id);
            return;
        }
    }
}

namespace Platform::backend {
template <> std::unique_ptr<HotKeys> make<HotKeys>() {
    return PortalHotKeys::forSession(DesktopSession::isWayland(), QDBusConnection::sessionBus());
}
} // namespace Platform::backend

} // namespace kivro
