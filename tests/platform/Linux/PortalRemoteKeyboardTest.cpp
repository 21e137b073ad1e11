#include "Kivro/Platform/linux/PortalRemoteKeyboard.h"
#include "Kivro/Platform/fake/MemoryKeyStore.h"

#include "ShortcutsPortal.h"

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
