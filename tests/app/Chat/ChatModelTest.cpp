#include "Kivro/Chat/ChatModel.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace kivro;
using Kind = ChatModel::Message::Kind;

TEST(ChatModel, PostsMarkUnreadOnlyWhileTheChatIsHidden) {
    ChatModel chat;
    chat.setVisible(true);
    chat.reply("Hi");
    chat.addBrief(BriefKind::morning, "Good morning");
    chat.note("Stretch", "bell.fill");
    EXPECT_FALSE(chat.unread());
    chat.setVisible(false);
    chat.note("Stand up", "bell.fill");
    EXPECT_TRUE(chat.unread());
    ASSERT_EQ(chat.messages().size(), 4u);
    EXPECT_EQ(chat.messages()[0].kind, Kind::assistant);
    EXPECT_EQ(chat.messages()[1].kind, Kind::brief);
    EXPECT_EQ(chat.messages()[1].brief, BriefKind::morning);
    EXPECT_EQ(chat.messages()[2].kind, Kind::note);
    EXPECT_EQ(chat.messages()[2].symbol, "bell.fill");
}

TEST(ChatModel, ClearEmptiesTheConversationOnly) {
    ChatModel chat;
    chat.setBusy(true);
    chat.setDraft("half a th");
    chat.note("x", "bell.fill");
    chat.clear();
    EXPECT_TRUE(chat.messages().empty());
    EXPECT_TRUE(chat.busy());
    EXPECT_EQ(chat.draft(), "half a th");
    EXPECT_TRUE(chat.unread());
}

TEST(ChatModel, NotesInOneInstantKeepTheirOrderAndOwnIds) {
    ChatModel chat;
    QSignalSpy changes(&chat, &ChatModel::messagesChanged);
    chat.note("First", "bell.fill");
    chat.note("Second", "bell.fill");
    ASSERT_EQ(chat.messages().size(), 2u);
    EXPECT_EQ(chat.messages()[0].text, "First");
    EXPECT_EQ(chat.messages()[1].text, "Second");
    EXPECT_NE(chat.messages()[0].id, chat.messages()[1].id);
    EXPECT_EQ(changes.count(), 2);
    QSignalSpy busy(&chat, &ChatModel::busyChanged);
    chat.setBusy(false);
    chat.setMessages(chat.messages());
    EXPECT_EQ(busy.count(), 0);
    EXPECT_EQ(changes.count(), 2);
}
