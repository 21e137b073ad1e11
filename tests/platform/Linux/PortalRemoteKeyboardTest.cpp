#include "Kivro/Platform/linux/PortalRemoteKeyboard.h"
#include "Kivro/Base/FieldIO.h"
#include "Kivro/Base/PasteQueue.h"
#include "Kivro/Platform/fake/FakeFrontApp.h"
#include "Kivro/Platform/fake/FakeNotifications.h"
#include "Kivro/Platform/fake/MemoryKeyStore.h"

#include "ShortcutsPortal.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace kivro;
using namespace kivro::test;

namespace {
using Access = RemoteKeyboard::Access;

std::optional<Access> openNow(RemoteKeyboard& keyboard) {
    std::optional<Access> access;
    keyboard.open([&](Access a) { access = a; });
    QTest::qWaitFor([&] { return access.has_value(); }, 10000);
    return access;
}

std::optional<bool> sendNow(RemoteKeyboard& keyboard, unsigned modifiers) {
    std::optional<bool> sent;
    keyboard.send(modifiers, KeySender::Key::v, [&](bool s) { sent = s; });
    QTest::qWaitFor([&] { return sent.has_value(); }, 10000);
    return sent;
}

int count(const ShortcutsPortal& portal, const char* what) {
    return portal.control(what).toInt();
}

std::optional<QByteArray> token(const MemoryKeyStore& store) {
    return store.item(PortalRemoteKeyboard::kTokenAccount);
}
} // namespace

TEST(PortalRemoteKeyboard, OneConsentServesEveryPasteAndItsTokenTheNextStart) {
    PrivateBus bus("portal-remote-keyboard");
    ShortcutsPortal portal(bus);
    ASSERT_TRUE(portal.ready()) << portal.errors().toStdString();
    MemoryKeyStore store;
    {
        PortalRemoteKeyboard keyboard(bus.connection(), store);
        // Two pastes while the desktop is still asking share its one question.
        std::vector<Access> answers;
        keyboard.open([&](Access a) { answers.push_back(a); });
        keyboard.open([&](Access a) { answers.push_back(a); });
        ASSERT_TRUE(QTest::qWaitFor([&] { return answers.size() == 2; }, 10000))
            << portal.errors().toStdString();
        EXPECT_EQ(answers, (std::vector<Access>{Access::ready, Access::ready}));
        EXPECT_EQ(sendNow(keyboard, KeySender::control), true);
        EXPECT_EQ(openNow(keyboard), Access::ready);
        EXPECT_EQ(sendNow(keyboard, KeySender::control | KeySender::shift), true);
        EXPECT_EQ(count(portal, "Starts"), 1);
        EXPECT_EQ(count(portal, "Consents"), 1);
        EXPECT_EQ(portal.control("Keys").toString(),
                  "0xffe3 1\n0x76 1\n0x76 0\n0xffe3 0\n"
                  "0xffe3 1\n0xffe1 1\n0x76 1\n0x76 0\n0xffe1 0\n0xffe3 0");
    }
    const auto first = token(store);
    ASSERT_TRUE(first);

    // The next start of Kivro: the kept token stands for the consent, and the desktop's next one
    // replaces it, since each is good once.
    PortalRemoteKeyboard next(bus.connection(), store);
    EXPECT_EQ(openNow(next), Access::ready);
    EXPECT_EQ(count(portal, "Consents"), 1);
    const auto second = token(store);
    ASSERT_TRUE(second);
    EXPECT_NE(*second, *first);

    // The desktop ends the session (the user stopped it): the next paste opens one again, unasked.
    EXPECT_GE(count(portal, "CloseSessions"), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return sendNow(next, KeySender::control) == false; }, 5000));
    EXPECT_EQ(openNow(next), Access::ready);
    EXPECT_EQ(sendNow(next, KeySender::control), true);
    EXPECT_EQ(count(portal, "Starts"), 3);
    EXPECT_EQ(count(portal, "Consents"), 1);
    EXPECT_NE(token(store), second);
}

TEST(PortalRemoteKeyboard, ARefusalHoldsForTheProcessAndNoTokenIsKept) {
    PrivateBus bus("portal-remote-refused");
    ShortcutsPortal portal(bus, {"--refuse-remote"});
    ASSERT_TRUE(portal.ready()) << portal.errors().toStdString();
    MemoryKeyStore store;
    PortalRemoteKeyboard keyboard(bus.connection(), store);
    EXPECT_EQ(openNow(keyboard), Access::refused);
    EXPECT_EQ(openNow(keyboard), Access::refused);
    EXPECT_EQ(count(portal, "Starts"), 1) << "the user is asked once";
    EXPECT_EQ(sendNow(keyboard, KeySender::control), false);
    EXPECT_EQ(portal.control("Keys").toString(), "");
    EXPECT_FALSE(token(store));

    // What the user meets in a paste into a native Wayland app: the text waits on the clipboard and
    // the notification says why, asked once for the process.
    Platform::setRemoteKeyboard(std::make_unique<PortalRemoteKeyboard>(bus.connection(), store));
    auto front = std::make_unique<FakeFrontApp>();
    RunningApp notes{0, 4242, "org.gnome.TextEditor", "Text Editor", "/usr/bin/gnome-text-editor", false};
    notes.nativeWayland = true;
    front->setApp(notes);
    Platform::setFrontApp(std::move(front));
    auto notifications = std::make_unique<FakeNotifications>();
    FakeNotifications* posted = notifications.get();
    Platform::setNotifications(std::move(notifications));
    PasteQueue queue;
    for (const char* text : {"Meet at noon", "Bring the map"}) {
        std::optional<FieldIO::Outcome> outcome;
        FieldIO::paste([&] -> PasteQueue& { return queue; }, text, false,
                       [&](FieldIO::Outcome o) { outcome = o; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, 10000));
        EXPECT_EQ(*outcome, FieldIO::Outcome::leftOnClipboard);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), text);
    }
    EXPECT_EQ(count(portal, "Starts"), 2);
    ASSERT_EQ(posted->posted.size(), 2u);
    EXPECT_EQ(posted->posted[0].summary, "Kivro can't type into Text Editor");
    EXPECT_EQ(
        posted->posted[0].body,
        "The desktop did not allow Kivro to type (keyboard control was not allowed when it asked; it "
        "asks again when Kivro next starts). The text is on the clipboard: press Ctrl+V to paste it at the "
        "cursor.");
    Platform::setRemoteKeyboard(nullptr);
}

TEST(PortalRemoteKeyboard, WithoutThePortalOrAKeyringTheAnswerSaysWhich) {
    {
        PrivateBus bus("portal-remote-missing");
        MemoryKeyStore store;
        PortalRemoteKeyboard keyboard(bus.connection(), store);
        EXPECT_EQ(openNow(keyboard), Access::missing);
        EXPECT_EQ(sendNow(keyboard, KeySender::control), false);
    }
    // No keyring: typing works, and only the consent is not remembered.
    PrivateBus bus("portal-remote-no-keyring");
    ShortcutsPortal portal(bus);
    ASSERT_TRUE(portal.ready()) << portal.errors().toStdString();
    MemoryKeyStore store;
    store.setAvailable(false);
    for (int start = 1; start <= 2; ++start) {
        PortalRemoteKeyboard keyboard(bus.connection(), store);
        EXPECT_EQ(openNow(keyboard), Access::ready);
        EXPECT_EQ(sendNow(keyboard, KeySender::control), true);
        EXPECT_EQ(count(portal, "Consents"), start);
    }
}
