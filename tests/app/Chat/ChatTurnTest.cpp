#include "AIClientFixture.h"

#include "Kivro/Chat/ChatModel.h"
#include "Kivro/Chat/ChatSources.h"

namespace kivro {
namespace {

using Answer = test::FakeAIServer::Answer;
using Kind = ChatModel::Message::Kind;

class ChatTurnTest : public test::AIClientFixture {
protected:
    void SetUp() override {
        AIClientFixture::SetUp();
        ChatModel::TurnEnvironment env;
        env.now = [this] { return now; };
        env.calendar = [] { return Calendar("UTC"); };
        env.ai = [this]() -> AIClient& { return *client; };
        env.addReminder = [this](const Reminder& r) -> std::optional<SaveFailure> {
            added.push_back(r);
            return std::nullopt;
        };
        env.runBrief = [this](BriefKind kind) { briefs.push_back(kind); };
        env.context = [] { return nlohmann::json{{"now", "x"}}; };
        env.pet = [this](const MascotSignal& s) { petSignals.push_back(s); };
        env.sources = &sources;
        chat.setTurnEnvironment(std::move(env));
    }

    nlohmann::json lastChatBody() {
        auto requests = server.requests("/v1/chat");
        return requests.empty() ? nlohmann::json() : nlohmann::json::parse(requests.back().body);
    }

    TimePoint now = *Calendar("UTC").date(2026, 3, 10, 9, 0);
    ChatModel chat;
    ChatSources sources;
    std::vector<Reminder> added;
    std::vector<BriefKind> briefs;
    std::vector<MascotSignal> petSignals;
};

TEST_F(ChatTurnTest, ReminderLinesMakeNoRequestAlsoWithAIOff) {
    chat.send(QStringLiteral("Remind me in 20 minutes to stretch"));
    ASSERT_EQ(added.size(), 1u);
    ASSERT_EQ(chat.messages().size(), 2u);
    EXPECT_EQ(chat.messages()[1].kind, Kind::reminder);
    EXPECT_EQ(chat.messages()[1].reminderId.toStdString(), added[0].id);
    EXPECT_FALSE(chat.unread());

    chat.send(QStringLiteral("remind me to Call mom"));
    EXPECT_EQ(
        chat.messages().back().text,
        "When should I remind you to call mom? Try \"at 5pm\", \"in 20 minutes\" or \"tomorrow at 9\".");

    chat.send(QStringLiteral("What's on today?"));
    EXPECT_EQ(chat.messages().back().text,
              "Turn on AI in Settings to chat. Reminders already work: try \"remind me at 5 to stretch\".");
    EXPECT_TRUE(server.requests("/v1/chat").empty());
}

TEST_F(ChatTurnTest, BriefPhrasesPickTheKindByWordsAndHour) {
    EXPECT_EQ(ChatModel::briefRequest("Wrap up my day", 9), BriefKind::evening);
    EXPECT_EQ(ChatModel::briefRequest("Brief me", 13), BriefKind::morning);
    EXPECT_EQ(ChatModel::briefRequest("Brief me", 14), BriefKind::evening);
    EXPECT_EQ(ChatModel::briefRequest("MORNING BRIEF please", 9), BriefKind::morning);
    EXPECT_EQ(ChatModel::briefRequest("Evening wrap", 9), BriefKind::evening);
    EXPECT_EQ(ChatModel::briefRequest("Summarise my morning", 9), std::nullopt);
    now = *Calendar("UTC").date(2026, 3, 10, 13, 59);
    chat.send(QStringLiteral("Brief me"));
    now = *Calendar("UTC").date(2026, 3, 10, 14, 0);
    chat.send(QStringLiteral("Brief me"));
    EXPECT_EQ(briefs, (std::vector<BriefKind>{BriefKind::morning, BriefKind::evening}));
}

TEST_F(ChatTurnTest, BlankAndBusyLinesAreDroppedAndTheDraftStays) {
    chat.setDraft(QStringLiteral("  \n "));
    chat.send();
    EXPECT_TRUE(chat.messages().empty());
    EXPECT_EQ(chat.draft(), "  \n ");
    chat.setBusy(true);
    chat.setDraft(QStringLiteral("typed"));
    chat.send(QStringLiteral("Brief me"));
    EXPECT_TRUE(chat.messages().empty());
    EXPECT_EQ(chat.draft(), "typed");
}

TEST_F(ChatTurnTest, HistoryKeepsAllowedEntriesOfTheLastThirteen) {
    std::vector<ChatModel::Message> messages;
    for (int i = 0; i < 20; ++i) {
        ChatModel::Message m;
        m.kind = i % 5 == 0 ? Kind::note : (i % 2 ? Kind::assistant : Kind::user);
        m.text = i == 19 ? QString(5000, 'x') : QString::number(i);
        messages.push_back(m);
    }
    messages[17].text.clear(); // an empty answer
    auto history = ChatModel::history(messages);
    ASSERT_EQ(history.size(), 10u); // 7...19 less the notes 10 and 15 and the empty 17
    EXPECT_EQ(history.front(), (nlohmann::json{{"role", "assistant"}, {"content", "7"}}));
    EXPECT_EQ(history.back()["content"].get<std::string>().size(), 4000u);

    std::vector<ChatModel::Message> plain(13);
    for (auto& m : plain) {
        m.kind = Kind::user;
        m.text = "u";
    }
    EXPECT_EQ(ChatModel::history(plain).size(), 12u);
}

TEST_F(ChatTurnTest, AnAnswerStreamsIntoTheConversation) {
    registerOrFail();
    server.script("/v1/chat",
                  Answer::events({test::delta("Hello"), test::delta(" **there**"), test::doneEvent()}));
    chat.send(QStringLiteral("Hi"));
    EXPECT_TRUE(chat.busy());
    ASSERT_TRUE(waitFor([&] { return !chat.busy(); }));
    EXPECT_EQ(chat.messages().back().kind, Kind::assistant);
    EXPECT_EQ(chat.messages().back().text, "Hello **there**");
    EXPECT_TRUE(chat.unread());
    auto body = lastChatBody();
    EXPECT_EQ(body["messages"], (nlohmann::json::array({{{"role", "user"}, {"content", "Hi"}}})));
    EXPECT_EQ(body["context"], (nlohmann::json{{"now", "x"}}));
    EXPECT_TRUE(body.contains("locale"));
    ASSERT_GE(petSignals.size(), 2u);
    EXPECT_EQ(petSignals.front(), MascotSignal::assistantBusy(true));
    EXPECT_EQ(petSignals.back(), MascotSignal::assistantBusy(false));
}

TEST_F(ChatTurnTest, RecalledMemoryJoinsTheContext) {
    registerOrFail();
    sources.recall = [](const QString&, const nlohmann::json& conversation, auto done) {
        EXPECT_TRUE(conversation.empty());
        done(nlohmann::json::array({{{"source", "Slack"}, {"text", "lunch at noon"}}}));
    };
    server.script("/v1/chat", Answer::events({test::delta("ok"), test::doneEvent()}));
    chat.send(QStringLiteral("When is lunch?"));
    ASSERT_TRUE(waitFor([&] { return !chat.busy(); }));
    EXPECT_EQ(lastChatBody()["context"]["memory"][0]["text"], "lunch at noon");
}

TEST_F(ChatTurnTest, AFailureAfterPartialTextKeepsItAndAddsTheError) {
    registerOrFail();
    server.script("/v1/chat",
                  Answer::events({test::delta("Partial"), "event: error\ndata: {\"message\":\"Boom\"}\n\n"}));
    chat.send(QStringLiteral("Hi"));
    ASSERT_TRUE(waitFor([&] { return !chat.busy(); }));
    const QString text = chat.messages().back().text;
    EXPECT_TRUE(text.startsWith(QStringLiteral("Partial\n\n"))) << text.toStdString();
    EXPECT_GT(text.size(), 9);

    server.script("/v1/chat", Answer::json(429, {{"message", "quota"}}));
    chat.send(QStringLiteral("Again"));
    ASSERT_TRUE(waitFor([&] { return !chat.busy(); }));
    EXPECT_FALSE(chat.messages().back().text.startsWith(QStringLiteral("\n")));
    EXPECT_FALSE(chat.messages().back().text.isEmpty());
}

TEST_F(ChatTurnTest, ClearingWhileStreamingDropsThePiecesAndEndsTheTurn) {
    registerOrFail();
    Answer slow = Answer::events({test::delta("One"), test::delta("Two"), test::doneEvent()});
    slow.chunkDelay = std::chrono::milliseconds(150);
    server.script("/v1/chat", slow);
    chat.send(QStringLiteral("Hi"));
    ASSERT_TRUE(waitFor([&] { return !chat.messages().empty() && !chat.messages().back().text.isEmpty(); }));
    chat.clear();
    EXPECT_TRUE(chat.busy());
    ASSERT_TRUE(waitFor([&] { return !chat.busy(); }));
    EXPECT_TRUE(chat.messages().empty());
    EXPECT_EQ(petSignals.back(), MascotSignal::assistantBusy(false));
}

} // namespace
} // namespace kivro
