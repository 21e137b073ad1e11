#include "KivroCore/Memory/Capture/MessagingParser.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace kivro;

namespace kivro {
void PrintTo(const ChatMessage& m, std::ostream* os) {
    *os << "{" << (m.sender ? *m.sender : "-") << ", \"" << m.text << "\", " << (m.fromMe ? "me" : "other")
        << "}";
}
} // namespace kivro

namespace {

AXNode text(std::string t, std::optional<double> x = std::nullopt,
            std::optional<double> width = std::nullopt) {
    return AXNode{"AXStaticText", std::nullopt, std::move(t), 3, x, width};
}

ChatMessage from(std::string sender, std::string t) {
    return ChatMessage{std::move(sender), std::move(t), false};
}
ChatMessage mine(std::string t) {
    return ChatMessage{std::nullopt, std::move(t), true};
}
ChatMessage anonymous(std::string t) {
    return ChatMessage{std::nullopt, std::move(t), false};
}

using Messages = std::vector<ChatMessage>;

TEST(MessagingParser, SenderLineBeforeATimeStampNamesTheMessage) {
    EXPECT_EQ(MessagingParser::messages(
                  {text("Anna Novak"), text("10:42"), text("Are we still on for lunch?")}, {}),
              (Messages{from("Anna Novak", "Are we still on for lunch?")}));
}

TEST(MessagingParser, ANameLikeLineIsTextUnlessItIsASender) {
    // Not followed by a time, not seen before, not one of the user's names: message text.
    EXPECT_EQ(MessagingParser::messages({text("Good Morning"), text("how are you")}, {}),
              (Messages{anonymous("Good Morning\nhow are you")}));
    // Seen before as a sender: a sender line again.
    EXPECT_EQ(MessagingParser::messages({text("Tom"), text("9:01"), text("hi"), text("Lea"), text("9:02"),
                                         text("yo"), text("Tom"), text("again")},
                                        {}),
              (Messages{from("Tom", "hi"), from("Lea", "yo"), from("Tom", "again")}));
}

TEST(MessagingParser, TimeStampsNeverBecomeText) {
    for (const char* stamp : {"10:42", "9.05", "10:42 PM", "7:15a.m.", "yesterday", "today", "just now", "5m",
                              "12 min ago", "3h"})
        EXPECT_EQ(MessagingParser::messages({text("hello there"), text(stamp)}, {}),
                  (Messages{anonymous("hello there")}))
            << stamp;
    EXPECT_EQ(MessagingParser::messages({text("Yesterday")}, {}), (Messages{anonymous("Yesterday")}))
        << "matching is case-sensitive";
}

TEST(MessagingParser, StatusWordMarksThePreviousMessageAsTheUsers) {
    EXPECT_EQ(MessagingParser::messages({text("Ben"), text("11:00"), text("see you"), text("READ")}, {}),
              (Messages{ChatMessage{"Ben", "see you", true}}))
        << "the sender stays; only the flag changes";
    EXPECT_EQ(MessagingParser::messages({text("Delivered"), text("first")}, {}),
              (Messages{anonymous("first")}));
    EXPECT_EQ(MessagingParser::messages({text("sending\xE2\x80\xA6")}, {}), Messages{});
}

TEST(MessagingParser, ConsecutiveNodesOfOneAuthorJoin) {
    EXPECT_EQ(MessagingParser::messages({text("Ben"), text("11:00"), text("first"), text("second")}, {}),
              (Messages{from("Ben", "first\nsecond")}));
    EXPECT_EQ(MessagingParser::messages(
                  {text("left", 0.35, 0.3), text("right one", 0.55, 0.4), text("right two", 0.6, 0.3)}, {}),
              (Messages{anonymous("left"), mine("right one\nright two")}));
    // Attributed to the user by name: each node its own message.
    EXPECT_EQ(
        MessagingParser::messages({text("Ann Lee"), text("8:00"), text("one"), text("two")}, {"ann lee"}),
        (Messages{mine("one"), mine("two")}));
}

TEST(MessagingParser, SidebarNodesAreDroppedOnlyWithGeometry) {
    EXPECT_EQ(MessagingParser::messages({text("chat list entry", 0.05, 0.2), text("body", 0.35, 0.5)}, {}),
              (Messages{anonymous("body")}));
    EXPECT_EQ(MessagingParser::messages({text("chat list entry")}, {}),
              (Messages{anonymous("chat list entry")}));
}

TEST(MessagingParser, OnlyContentRolesAndNonBlankTextCount) {
    AXNode field{"AXTextField", std::nullopt, "my draft", 2, std::nullopt, std::nullopt};
    EXPECT_EQ(MessagingParser::messages({field, text("   \n "), text("  hello  ")}, {}),
              (Messages{anonymous("hello")}));
}

TEST(MessagingParser, LooksLikeName) {
    EXPECT_TRUE(MessagingParser::looksLikeName("Anna Novak"));
    EXPECT_FALSE(MessagingParser::looksLikeName("anna novak"));
    EXPECT_FALSE(MessagingParser::looksLikeName("Anna2 Novak"));
    EXPECT_FALSE(MessagingParser::looksLikeName("Anna \xD9\xA3")) << "an Arabic-Indic digit is a number too";
    EXPECT_FALSE(MessagingParser::looksLikeName("A"));
    EXPECT_FALSE(MessagingParser::looksLikeName("Dr. Novak"));
    EXPECT_FALSE(MessagingParser::looksLikeName("Anna Maria Lena Sofia Novak"));
    EXPECT_FALSE(MessagingParser::looksLikeName("Anna @ Work"));
    EXPECT_FALSE(MessagingParser::looksLikeName(std::string(41, 'A')));
    EXPECT_TRUE(MessagingParser::looksLikeName("\xC3\x89milie")) << "accented capital";
    EXPECT_TRUE(MessagingParser::looksLikeName("\xC3\xA9milie")) << "accented lower case is outside ASCII";
    EXPECT_TRUE(MessagingParser::looksLikeName("\xE7\x8E\x8B\xE5\xB0\x8F\xE6\x98\x8E"))
        << "a name without case";
    EXPECT_FALSE(MessagingParser::looksLikeName("Anna -Lee")) << "a word starting with a hyphen";
    EXPECT_TRUE(MessagingParser::looksLikeName("Anna  Novak")) << "empty pieces between spaces are dropped";
}

TEST(MessagingParser, WhatsAppLabels) {
    auto parsed = MessagingParser::whatsApp({text("Message from Anna Novak, Are we still on, 10:42, Read"),
                                             text("Message from You, yes! see you at 5, 10:43, Delivered"),
                                             text("Photo from Ben, holiday pics, Yesterday, 12/03/2024"),
                                             text("Type a message")},
                                            {});
    ASSERT_TRUE(parsed);
    EXPECT_EQ(*parsed, (Messages{from("Anna Novak", "Are we still on"), mine("yes! see you at 5"),
                                 from("Ben", "holiday pics")}));

    auto named = MessagingParser::whatsApp({text("Reply from ANNA-NOVAK, sure, 9:00 AM")}, {"Anna Novak"});
    ASSERT_TRUE(named);
    EXPECT_EQ(*named, (Messages{mine("sure")})) << "names compare in their normalised form";

    EXPECT_FALSE(MessagingParser::whatsApp({text("Anna Novak"), text("10:42"), text("hi")}, {}));
}

TEST(MessagingParser, ParseUsesWhatsAppLabelsThenFallsBack) {
    std::vector<AXNode> labels{text("\xE2\x80\x8EMessage from \xE2\x80\x8FOmar\xE2\x80\x8E, hello, 10:00")};
    EXPECT_EQ(MessagingParser::parse("net.whatsapp.WhatsApp", labels, {}), (Messages{from("Omar", "hello")}));
    EXPECT_EQ(MessagingParser::parse("com.tinyspeck.slackmacgap", labels, {}),
              (Messages{anonymous("Message from \xE2\x80\x8FOmar\xE2\x80\x8E, hello, 10:00")}));
    std::vector<AXNode> plain{text("Omar Haddad"), text("10:00"), text("hello")};
    EXPECT_EQ(MessagingParser::parse("net.whatsapp.WhatsApp", plain, {}),
              (Messages{from("Omar Haddad", "hello")}));
}

// The parser reads names, times and labels without direction marks, but a message keeps those
// inside it for masking to read (capture takes them out once it has); those at its edges go.
TEST(MessagingParser, MessagesKeepTheDirectionMarksInsideThem) {
    EXPECT_EQ(
        MessagingParser::messages({text("\u200FTom\u200F"), text("\u200E9:01\u200E"),
                                   text("\u200F ref\u200F4041 3061\u200Dok \u200F"), text("next\u2066one")},
                                  {}),
        (Messages{from("Tom", "ref\u200F4041 3061\u200Dok\nnext\u2066one")}));
    EXPECT_EQ(MessagingParser::parse("net.whatsapp.WhatsApp",
                                     {text("\u200EMessage from \u2068Omar\u2069, ref\u200F4041 "
                                           "3061\u200Dok\u200E, 9:41\u200F AM\u200E")},
                                     {}),
              (Messages{from("Omar", "ref\u200F4041 3061\u200Dok")}));
}

TEST(MessagingParser, ChatFromSenders) {
    EXPECT_EQ(MessagingParser::chatFromSenders({from("Ann", "a"), mine("b"), from("Ann", "c")}), "Ann");
    EXPECT_EQ(MessagingParser::chatFromSenders({from("Ann", "a")}), "Ann");
    EXPECT_FALSE(MessagingParser::chatFromSenders({from("Ann", "a"), from("Ben", "b")}));
    EXPECT_FALSE(MessagingParser::chatFromSenders({mine("b"), anonymous("c")}));
}

TEST(MessagingParser, ChatName) {
    EXPECT_FALSE(MessagingParser::chatName("SLACK", "Slack"));
    EXPECT_FALSE(MessagingParser::chatName("  ", "Slack"));
    EXPECT_EQ(MessagingParser::chatName("Anna Novak \xE2\x80\x94 Signal", "Signal"), "Anna Novak");
    EXPECT_EQ(MessagingParser::chatName("general | Northwind - Slack", "Slack"), "general | Northwind");
    EXPECT_EQ(MessagingParser::chatName("design - review - slack", "Slack"), "design")
        << "after the app name goes, the part before the first hyphen separator is the name";
    EXPECT_EQ(MessagingParser::chatName("Telegram - Telegram", "Telegram"), std::nullopt);
    EXPECT_EQ(MessagingParser::chatName("Family", "Telegram"), "Family");
}

} // namespace
