#include "Kivro/Platform/linux/PortalHotKeys.h"
#include "Kivro/Base/HotKey.h"
#include "Kivro/Base/SessionKeys.h"
#include "Kivro/Platform/linux/X11Connection.h"

#include "LogCapture.h"
#include "ShortcutsPortal.h"
#include "X11Driver.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace kivro;
using namespace kivro::test;

namespace {
// Grabs the key actions as the launch does: the two with keys, the Kivro key's two without.
void grabAll(HotKeys& keys) {
    const std::tuple<std::uint32_t, const char*, const char*, KeyChord> grabs[] = {
        {1, "clipboard", "Open the clipboard history", HotKey::kClipboardChord},
        {2, "write", "Write with AI", HotKey::kWriteChord},
        {3, "dictate", "Start or finish dictation", KeyChord{}},
    };
    for (const auto& [id, name, title, chord] : grabs) {
        keys.describe(id, name, title);
        EXPECT_TRUE(keys.grab(chord, id));
    }
}
} // namespace

TEST(PortalHotKeys, OffersEveryShortcutInOneSessionAndReportsThePressesOfTheConfirmedOnes) {
    PrivateBus bus("portal-keys-confirmed");
    ShortcutsPortal portal(bus, {"--decline", "write"});
    ASSERT_TRUE(portal.ready()) << portal.errors().toStdString();
    const QDBusConnection connection = bus.connection();

    auto keys = PortalHotKeys::forSession(true, connection);
    ASSERT_NE(dynamic_cast<PortalHotKeys*>(keys.get()), nullptr);
    EXPECT_TRUE(keys->needsKeyForEveryAction());
    QSignalSpy reach(keys.get(), &HotKeys::reachChanged);
    grabAll(*keys);
    ASSERT_TRUE(reach.wait(10000)) << portal.errors().toStdString();

    EXPECT_EQ(
        portal.control("Offered").toString(),
        "{\"description\": \"Open the clipboard history\", \"id\": \"clipboard\", \"preferred_trigger\": "
        "\"SHIFT+LOGO+space\"}\n"
        "{\"description\": \"Write with AI\", \"id\": \"write\", \"preferred_trigger\": \"CTRL+ALT+g\"}\n"
        "{\"description\": \"Start or finish dictation\", \"id\": \"dictate\"}");
    EXPECT_TRUE(keys->reachesEveryApp(1));
    EXPECT_FALSE(keys->reachesEveryApp(2)); // the user turned it down
    EXPECT_TRUE(keys->reachesEveryApp(3));
    // The keys in the desktop's own words; one it bound without a key has none yet.
    EXPECT_EQ(keys->keyText(1), "Shift+Super+Space");
    EXPECT_EQ(keys->keyText(2), "");
    EXPECT_EQ(keys->keyText(3), "");

    QSignalSpy pressed(keys.get(), &HotKeys::pressed);
    EXPECT_TRUE(portal.control("Activate", {"dictate"}).toBool());
    ASSERT_TRUE(pressed.wait(5000));
    EXPECT_EQ(pressed.at(0).at(0).toUInt(), 3u);
    EXPECT_TRUE(portal.control("Activate", {"clipboard"}).toBool());
    ASSERT_TRUE(pressed.wait(5000));
    EXPECT_EQ(pressed.at(1).at(0).toUInt(), 1u);
    QTest::qWait(200);
    EXPECT_EQ(pressed.count(), 2);
}

TEST(PortalHotKeys, TheKeysAreTheOnesTheUserGaveThemInTheDesktop) {
    PrivateBus bus("portal-keys-rebound");
    ShortcutsPortal portal(bus, {"--key", "dictate=Meta+D", "--key", "clipboard=Meta+Shift+Space"});
    ASSERT_TRUE(portal.ready()) << portal.errors().toStdString();
    PortalHotKeys keys(bus.connection());
    QSignalSpy reach(&keys, &HotKeys::reachChanged);
    grabAll(keys);
    ASSERT_TRUE(reach.wait(10000)) << portal.errors().toStdString();
    EXPECT_EQ(keys.keyText(1), "Meta+Shift+Space");
    EXPECT_EQ(keys.keyText(2), "Ctrl+Alt+G");
    EXPECT_EQ(keys.keyText(3), "Meta+D");

    // Changed later in the desktop's settings.
    EXPECT_TRUE(portal.control("Rebind", {"write", "Ctrl+Alt+W"}).toBool());
    ASSERT_TRUE(reach.wait(5000));
    EXPECT_EQ(keys.keyText(2), "Ctrl+Alt+W");
    EXPECT_EQ(keys.keyText(3), "Meta+D");
    EXPECT_TRUE(keys.reachesEveryApp(2));
}

TEST(PortalHotKeys, ACancelledConfirmationLeavesEveryShortcutWithoutItsKey) {
    PrivateBus bus("portal-keys-refused");
    ShortcutsPortal portal(bus, {"--refuse"});
    ASSERT_TRUE(portal.ready()) << portal.errors().toStdString();
    PortalHotKeys keys(bus.connection());
    QSignalSpy reach(&keys, &HotKeys::reachChanged);
    grabAll(keys);
    ASSERT_TRUE(reach.wait(10000));
    for (std::uint32_t id : {1u, 2u, 3u}) {
        EXPECT_FALSE(keys.reachesEveryApp(id)) << id;
        EXPECT_EQ(keys.keyText(id), "") << id;
    }
    EXPECT_FALSE(portal.control("Activate", {"clipboard"}).toBool());
}

namespace {
// A chord neither a running Kivro nor another test holds on the shared display: Ctrl+Alt+Shift+J.
constexpr std::uint32_t kJ = 0x6a;
const KeyChord kSpareChord{KeyChord::Control | KeyChord::Alt | KeyChord::Shift, kJ};
std::uint16_t spareChordMask() {
    return static_cast<std::uint16_t>(XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT |
                                      X11Connection::shared()->modifierMaskFor({keysym::altL}));
}
} // namespace

TEST(PortalHotKeys, ADesktopThatNeverBindsLeavesTheKeysInX11AppsAndSaysSo) {
    X11Driver driver;
    ASSERT_TRUE(driver.ok());
    PrivateBus bus("portal-keys-silent");
    ShortcutsPortal portal(bus, {"--silent-bind"});
    ASSERT_TRUE(portal.ready()) << portal.errors().toStdString();
    LogCapture log;
    PortalHotKeys keys(bus.connection(), std::chrono::milliseconds(1000));
    QSignalSpy reach(&keys, &HotKeys::reachChanged);
    QSignalSpy pressed(&keys, &HotKeys::pressed);
    const ShortcutAction& clipboard = SessionKeys::action("clipboard");
    keys.describe(clipboard.id(), "clipboard", "Open the clipboard history");
    ASSERT_TRUE(keys.grab(kSpareChord, clipboard.id()));
    ASSERT_TRUE(waitUntil([&] { return !portal.control("Offered").toString().isEmpty(); }, 10000));

    const auto heardInX11Apps = [&](const char* when) {
        EXPECT_FALSE(keys.reachesEveryApp(clipboard.id())) << when;
        EXPECT_EQ(SessionKeys::text(clipboard, keys), "Ctrl+Alt+Shift+J in X11 apps only") << when;
        const qsizetype before = pressed.count();
        driver.chord({keysym::controlL, keysym::altL, keysym::shiftL}, kJ);
        EXPECT_TRUE(waitUntil([&] { return pressed.count() == before + 1; })) << when;
        if (pressed.count() > before)
            EXPECT_EQ(pressed.last().at(0).toUInt(), clipboard.id()) << when;
    };
    heardInX11Apps("while the desktop is asked");
    ASSERT_TRUE(reach.count() > 0 || reach.wait(10000));
    EXPECT_TRUE(log.has({"com.nelu.kivro.hotkeys", "has not confirmed", "X11 apps"}))
        << log.all().join('\n').toStdString();
    heardInX11Apps("once the wait is over");
}

TEST(PortalHotKeys, TheX11KeysGoOnceTheDesktopAnswers) {
    X11Driver driver;
    ASSERT_TRUE(driver.ok());
    for (const char* option : {"", "--refuse"}) {
        PrivateBus bus("portal-keys-answered");
        ShortcutsPortal portal(bus, QString(option).isEmpty() ? QStringList() : QStringList{option});
        ASSERT_TRUE(portal.ready()) << portal.errors().toStdString();
        PortalHotKeys keys(bus.connection());
        QSignalSpy reach(&keys, &HotKeys::reachChanged);
        keys.describe(1, "clipboard", "Open the clipboard history");
        ASSERT_TRUE(keys.grab(kSpareChord, 1));
        EXPECT_FALSE(driver.grab(spareChordMask(), kJ)) << option << ": held while the desktop is asked";
        ASSERT_TRUE(reach.wait(10000)) << option;
        EXPECT_EQ(keys.reachesEveryApp(1), !*option) << option;
        EXPECT_EQ(keys.keyText(1), *option ? "" : "Ctrl+Alt+Shift+J") << option;
        // The desktop's answer stands alone: the X11 grab is given back.
        EXPECT_TRUE(driver.grab(spareChordMask(), kJ)) << option;
        driver.ungrab(spareChordMask(), kJ);
    }
}

TEST(PortalHotKeys, WithoutThePortalAWaylandSessionFallsBackToX11GrabsThatSayTheyReachNoOtherApp) {
    PrivateBus bus("portal-keys-missing");
    const QDBusConnection connection = bus.connection();

    // The launch does not wait to learn that the session has no portal: the bus says so later.
    auto wayland = PortalHotKeys::forSession(true, connection);
    EXPECT_TRUE(wayland->needsKeyForEveryAction());
    QSignalSpy reach(wayland.get(), &HotKeys::reachChanged);
    EXPECT_TRUE(wayland->grab(KeyChord{KeyChord::Control | KeyChord::Alt | KeyChord::Shift, 0x6b}, 9));
    ASSERT_TRUE(reach.wait(60000));
    EXPECT_FALSE(wayland->grab(KeyChord{}, 3));
    EXPECT_FALSE(wayland->reachesEveryApp(9));
    EXPECT_EQ(wayland->keyText(9), "Ctrl+Alt+Shift+K") << "had, for X11 apps";
    EXPECT_EQ(wayland->keyText(3), "");

    auto x11 = PortalHotKeys::forSession(false, connection);
    EXPECT_FALSE(x11->needsKeyForEveryAction());
    EXPECT_TRUE(x11->grab(KeyChord{KeyChord::Control | KeyChord::Alt | KeyChord::Shift, 0x6b}, 9));
    EXPECT_TRUE(x11->reachesEveryApp(9));
    EXPECT_EQ(x11->keyText(9), "Ctrl+Alt+Shift+K");
}

TEST(PortalHotKeys, TriggersAreWrittenInTheDesktopsShortcutFormatAndKeysInTheAppsOwn) {
    const struct {
        KeyChord chord;
        const char* trigger;
        const char* text;
    } chords[] = {
        {HotKey::kClipboardChord, "SHIFT+LOGO+space", "Shift+Super+Space"},
        {HotKey::kWriteChord, "CTRL+ALT+g", "Ctrl+Alt+G"},
        {KeyChord{KeyChord::Alt, '7'}, "ALT+7", "Alt+7"},
        {KeyChord{}, "", ""},
        {KeyChord{KeyChord::Control, 0xff0d}, "", ""}, // no name for Return here
    };
    for (const auto& c : chords) {
        EXPECT_EQ(PortalHotKeys::trigger(c.chord), c.trigger);
        EXPECT_EQ(c.chord.text(), c.text);
    }
}

// KDE's portal of Plasma 5 answers a bind as done and binds nothing (its settings then list no Kivro
// shortcut): that is no binding, and the X11 keys stay, said as for a refused one.
TEST(PortalHotKeys, AnAnswerThatBindsNoKeyLeavesTheKeysInX11AppsAndSaysSo) {
    X11Driver driver;
    ASSERT_TRUE(driver.ok());
    PrivateBus bus("portal-keys-unbound");
    ShortcutsPortal portal(bus, {"--bind-nothing"});
    ASSERT_TRUE(portal.ready()) << portal.errors().toStdString();
    LogCapture log;
    PortalHotKeys keys(bus.connection());
    QSignalSpy reach(&keys, &HotKeys::reachChanged);
    QSignalSpy pressed(&keys, &HotKeys::pressed);
    const ShortcutAction& clipboard = SessionKeys::action("clipboard");
    keys.describe(clipboard.id(), "clipboard", "Open the clipboard history");
    ASSERT_TRUE(keys.grab(kSpareChord, clipboard.id()));
    ASSERT_TRUE(reach.wait(10000)) << portal.errors().toStdString();
    EXPECT_TRUE(log.has({"com.nelu.kivro.hotkeys", "not available", "X11 apps"}))
        << log.all().join('\n').toStdString();
    EXPECT_FALSE(keys.reachesEveryApp(clipboard.id()));
    EXPECT_EQ(SessionKeys::text(clipboard, keys), "Ctrl+Alt+Shift+J in X11 apps only");
    driver.chord({keysym::controlL, keysym::altL, keysym::shiftL}, kJ);
    ASSERT_TRUE(waitUntil([&] { return pressed.count() == 1; })) << "the X11 key is still Kivro's";
    EXPECT_EQ(pressed.at(0).at(0).toUInt(), clipboard.id());
}

namespace {
QDBusMessage kdeCall(const QDBusConnection& bus, const QString& path, const QString& interface,
                     const QString& method, const QVariantList& arguments = {}) {
    QDBusMessage message = QDBusMessage::createMethodCall("org.kde.kglobalaccel", path, interface, method);
    message.setArguments(arguments);
    return bus.call(message, QDBus::Block, 60000);
}
} // namespace

// Where KDE's own shortcut service runs (its daemon here, on the rig's display), Kivro's keys are its
// shortcuts, listed under Kivro where its settings list them, with Kivro's keys as they were offered;
// the portal is not asked (Plasma 5's would open its settings and bind nothing), and a press runs the
// action.
TEST(PortalHotKeys, OnKdeTheKeysAreTheDesktopsOwnShortcutsListedUnderKivro) {
    PrivateBus bus("portal-keys-kde", {"org.kde.kglobalaccel"});
    const QDBusConnection connection = bus.connection();
    // Running, as the desktop has it from login on.
    ASSERT_EQ(kdeCall(connection, "/kglobalaccel", "org.kde.KGlobalAccel", "allComponents").type(),
              QDBusMessage::ReplyMessage);
    ShortcutsPortal portal(bus, {"--bind-nothing"});
    ASSERT_TRUE(portal.ready()) << portal.errors().toStdString();

    PortalHotKeys keys(connection);
    QSignalSpy reach(&keys, &HotKeys::reachChanged);
    QSignalSpy pressed(&keys, &HotKeys::pressed);
    keys.describe(1, "clipboard", "Open the clipboard history");
    ASSERT_TRUE(keys.grab(kSpareChord, 1));
    keys.describe(3, "dictate", "Start or finish dictation");
    ASSERT_TRUE(keys.grab(KeyChord{}, 3));
    ASSERT_TRUE(reach.wait(60000));
    EXPECT_TRUE(keys.reachesEveryApp(1));
    EXPECT_EQ(keys.keyText(1), "Ctrl+Alt+Shift+J");
    EXPECT_TRUE(keys.reachesEveryApp(3)) << "bound, for the user to give a key in the desktop's settings";
    EXPECT_EQ(keys.keyText(3), "");
    EXPECT_EQ(portal.control("Offered").toString(), "");

    const QDBusMessage components =
        kdeCall(connection, "/kglobalaccel", "org.kde.KGlobalAccel", "allComponents");
    const auto listed = qdbus_cast<QList<QDBusObjectPath>>(components.arguments().value(0));
    EXPECT_TRUE(listed.contains(QDBusObjectPath("/component/kivro")));
    const QDBusMessage key =
        kdeCall(connection, "/kglobalaccel", "org.kde.KGlobalAccel", "shortcut",
                {QStringList{"kivro", "clipboard", "Kivro", "Open the clipboard history"}});
    EXPECT_EQ(qdbus_cast<QList<int>>(key.arguments().value(0)),
              QList<int>{int(Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::Key_J)});

    ASSERT_EQ(kdeCall(connection, "/component/kivro", "org.kde.kglobalaccel.Component", "invokeShortcut",
                      {"clipboard"})
                  .type(),
              QDBusMessage::ReplyMessage);
    ASSERT_TRUE(waitUntil([&] { return pressed.count() == 1; }));
    EXPECT_EQ(pressed.at(0).at(0).toUInt(), 1u);
}
