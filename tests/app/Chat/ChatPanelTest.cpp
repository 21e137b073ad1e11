#include "Kivro/Chat/ChatPanel.h"
#include "AIClientFixture.h"
#include "Kivro/Base/HUDModel.h"
#include "Kivro/Base/NotchStatus.h"
#include "Kivro/Calendar/EventCard.h"
#include "Kivro/Chat/ChatModel.h"
#include "Kivro/Chat/ReminderStore.h"
#include "Kivro/Kit/IconButton.h"
#include "Kivro/Platform/fake/FakeNotifications.h"
#include "Kivro/Platform/fake/FakeSystemWake.h"

#include "ScratchDisk.h"
#include "TestEnv.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>
#include <gtest/gtest.h>

#include <unicode/locid.h>

namespace kivro {
namespace {

using Kind = ChatModel::Message::Kind;

class ChatPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        ReminderStore::Environment env;
        env.file = test::testHome() / "reminders.json";
        env.hud = &hud;
        env.chat = &chat;
        env.notifications = &notifications;
        env.wake = &wake;
        reminders = std::make_unique<ReminderStore>(std::move(env));
        ChatModel::TurnEnvironment turn;
        turn.addReminder = [this](const Reminder& r) { return reminders->add(r); };
        turn.runBrief = [](BriefKind) {};
        turn.context = [] { return nlohmann::json::object(); };
        turn.pet = [](const MascotSignal&) {};
        chat.setTurnEnvironment(std::move(turn));
    }

    static QString labelsOf(QWidget* row) {
        QStringList texts;
        for (auto* label : row->findChildren<QLabel*>())
            if (label->isVisibleTo(row))
                texts << label->text();
        return texts.join('|');
    }

    HUDModel hud;
    NotchStatus status;
    ChatModel chat;
    FakeNotifications notifications;
    FakeSystemWake wake;
    std::unique_ptr<ReminderStore> reminders;
};

// At quit the app's parts go in the reverse order of their making: the conversation, made after the
// notch, goes first, and the notch then closes the panel it shows.
TEST_F(ChatPanelTest, APanelClosedAfterItsConversationWentLeavesItAlone) {
    auto conversation = std::make_unique<ChatModel>();
    ChatPanel panel(*conversation, *reminders, status);
    panel.show();
    ASSERT_TRUE(conversation->visible());
    conversation.reset();
    panel.hide();
    EXPECT_FALSE(panel.isVisible());
}

TEST_F(ChatPanelTest, TheEmptyStateGivesWayToTheList) {
    ChatPanel panel(chat, *reminders, status);
    panel.resize(520, 300);
    panel.show();
    EXPECT_TRUE(panel.showsEmptyState());
    EXPECT_FALSE(panel.clearButton()->isVisibleTo(&panel));
    EXPECT_TRUE(chat.visible());
    chat.note("Hello", "bell.fill");
    EXPECT_FALSE(panel.showsEmptyState());
    EXPECT_TRUE(panel.clearButton()->isVisibleTo(&panel));
    EXPECT_FALSE(chat.unread());
    panel.clearButton()->click();
    EXPECT_TRUE(panel.showsEmptyState());
}

TEST_F(ChatPanelTest, ASuggestionSendsAndClearsTheInput) {
    ChatPanel panel(chat, *reminders, status);
    panel.show();
    chat.setDraft("half typed");
    EXPECT_EQ(panel.input()->text(), "half typed");
    static_cast<QAbstractButton*>(panel.suggestionButton(1))->click();
    EXPECT_EQ(panel.input()->text(), "");
    ASSERT_EQ(chat.messages().size(), 2u);
    EXPECT_EQ(chat.messages()[0].text, "Remind me in 20 minutes to stretch");
}

TEST_F(ChatPanelTest, ReminderRowsFollowTheirReminder) {
    ChatPanel panel(chat, *reminders, status);
    panel.show();
    chat.send(QStringLiteral("remind me in 20 minutes to stretch"));
    const auto& message = chat.messages().back();
    ASSERT_EQ(message.kind, Kind::reminder);
    QWidget* row = panel.row(message.id);
    ASSERT_TRUE(row);
    EXPECT_TRUE(labelsOf(row).startsWith("Reminder set|Stretch|")) << labelsOf(row).toStdString();
    QAbstractButton* cancel = nullptr;
    for (auto* b : row->findChildren<QAbstractButton*>())
        if (b->text() == "Cancel")
            cancel = b;
    ASSERT_TRUE(cancel);
    EXPECT_TRUE(cancel->isVisibleTo(row));
    cancel->click();
    EXPECT_EQ(labelsOf(row), "Reminder cancelled|Stretch");
    EXPECT_FALSE(cancel->isVisibleTo(row));
}

// The reminder card's time reads as the calendar card's: the app's short time style, whatever
// ICU's own default locale would make of it.
TEST_F(ChatPanelTest, AReminderCardsTimeReadsLikeTheCalendarsTimes) {
    struct IcuDefault {
        explicit IcuDefault(const char* id) {
            UErrorCode status = U_ZERO_ERROR;
            icu::Locale::setDefault(icu::Locale(id), status);
        }
        ~IcuDefault() {
            UErrorCode status = U_ZERO_ERROR;
            icu::Locale::setDefault(before, status);
        }
        const icu::Locale before = icu::Locale::getDefault();
    } other(EventCard::shortTime(QTime(17, 0)).contains("17") ? "en_US" : "de_DE");
    ChatPanel panel(chat, *reminders, status);
    panel.show();
    chat.send(QStringLiteral("remind me in 20 minutes to stretch"));
    ASSERT_EQ(chat.messages().back().kind, Kind::reminder);
    ASSERT_EQ(reminders->reminders().size(), 1u);
    const QDateTime due =
        QDateTime::fromSecsSinceEpoch(qint64(dates::unixSeconds(reminders->reminders().front().due)));
    const QString day = due.date() == QDate::currentDate() ? "Today" : "Tomorrow";
    EXPECT_EQ(labelsOf(panel.row(chat.messages().back().id)),
              "Reminder set|Stretch|" + day + " at " + EventCard::shortTime(due.time()));
}

TEST_F(ChatPanelTest, AReminderThatFiredShowsDoneAndNoCancel) {
    // Set from the chat 21 minutes ago, so it is already due when the store schedules it.
    ChatModel::TurnEnvironment turn;
    turn.now = [] { return dates::now() - std::chrono::minutes(21); };
    turn.addReminder = [this](const Reminder& r) { return reminders->add(r); };
    turn.runBrief = [](BriefKind) {};
    turn.context = [] { return nlohmann::json::object(); };
    turn.pet = [](const MascotSignal&) {};
    chat.setTurnEnvironment(std::move(turn));
    ChatPanel panel(chat, *reminders, status);
    panel.show();
    chat.send(QStringLiteral("remind me in 20 minutes to stretch"));
    ASSERT_EQ(chat.messages()[1].kind, Kind::reminder);
    QWidget* row = panel.row(chat.messages()[1].id);
    ASSERT_TRUE(row);
    ASSERT_TRUE(QTest::qWaitFor([&] { return labelsOf(row) == "Reminder set|Stretch|Done"; }, 5000))
        << labelsOf(row).toStdString();
    for (auto* b : row->findChildren<QAbstractButton*>())
        EXPECT_FALSE(b->text() == "Cancel" && b->isVisibleTo(row));
    EXPECT_EQ(chat.messages().back().kind, Kind::note) << "the firing also leaves a note";
}

TEST_F(ChatPanelTest, AReminderTheDiskRefusesIsSaidInTheChat) {
    test::ScratchDisk disk(test::testHome() / "data");
    KIVRO_NEEDS_SCRATCH_DISK(disk);
    ReminderStore::Environment env;
    env.file = disk.path() / "reminders.json";
    env.chat = &chat;
    env.notifications = &notifications;
    env.wake = &wake;
    reminders = std::make_unique<ReminderStore>(std::move(env));
    ChatPanel panel(chat, *reminders, status);
    panel.show();
    chat.send(QStringLiteral("remind me in 20 minutes to stretch"));
    ASSERT_EQ(chat.messages().back().kind, Kind::reminder);
    QWidget* row = panel.row(chat.messages().back().id);
    ASSERT_TRUE(row);

    disk.fill();
    for (auto* b : row->findChildren<QAbstractButton*>())
        if (b->text() == "Cancel")
            b->click();
    EXPECT_EQ(labelsOf(row), "Reminder set|Stretch|Not cancelled: the disk is full.");
    chat.send(QStringLiteral("remind me in 2 hours to drink water"));
    EXPECT_EQ(chat.messages().back().kind, Kind::assistant);
    EXPECT_EQ(chat.messages().back().text, "I couldn't save that reminder: the disk is full.");
    EXPECT_EQ(reminders->reminders().size(), 1u);
    reminders.reset();
}

TEST_F(ChatPanelTest, AnswersRenderInlineMarkdownAndUserLinesStayAsTyped) {
    ChatPanel panel(chat, *reminders, status);
    panel.show();
    chat.reply("| a | b |\n|---|---|\n**bold** <i>x</i> [l](javascript:x)");
    QLabel* answer = panel.row(chat.messages().back().id)->findChild<QLabel*>();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->textFormat(), Qt::RichText);
    EXPECT_EQ(answer->text(), "| a | b |<br>|---|---|<br><b>bold</b> &lt;i&gt;x&lt;/i&gt; [l](javascript:x)");
    chat.setBusy(false);
    ChatModel::Message user;
    chat.send(QStringLiteral("**not bold**"));
    QWidget* userRow = panel.row(chat.messages()[1].id);
    ASSERT_TRUE(userRow);
    EXPECT_EQ(userRow->findChild<QLabel*>()->textFormat(), Qt::PlainText);
    EXPECT_EQ(userRow->findChild<QLabel*>()->text(), "**not bold**");
    // An empty answer shows an ellipsis.
    chat.reply("");
    EXPECT_EQ(panel.row(chat.messages().back().id)->findChild<QLabel*>()->text(), "\u2026");
}

// The panel as the notch shows it, the answers coming from the stand-in of the AI service.
class ChatPanelConversationTest : public test::AIClientFixture {
protected:
    void SetUp() override {
        AIClientFixture::SetUp();
        ReminderStore::Environment env;
        env.file = test::testHome() / "reminders.json";
        env.hud = &hud;
        env.chat = &chat;
        env.notifications = &notifications;
        env.wake = &wake;
        reminders = std::make_unique<ReminderStore>(std::move(env));
        ChatModel::TurnEnvironment turn;
        turn.ai = [this]() -> AIClient& { return *client; };
        turn.addReminder = [this](const Reminder& r) { return reminders->add(r); };
        turn.runBrief = [](BriefKind) {};
        turn.context = [] { return nlohmann::json::object(); };
        turn.pet = [](const MascotSignal&) {};
        chat.setTurnEnvironment(std::move(turn));
    }

    HUDModel hud;
    NotchStatus status;
    ChatModel chat;
    FakeNotifications notifications;
    FakeSystemWake wake;
    std::unique_ptr<ReminderStore> reminders;
};

TEST_F(ChatPanelConversationTest, TheFirstQuestionShowsBesideWhatFollowsIt) {
    registerOrFail();
    server.script("/v1/chat", test::FakeAIServer::Answer::events(
                                  {test::delta("You wrote the release notes."), test::doneEvent()}));
    const struct {
        const char* question;
        Kind follows;
    } cases[] = {{"What did I work on today?", Kind::assistant},
                 {"remind me in 20 minutes to stretch", Kind::reminder}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.question);
        chat.clear();
        ChatPanel panel(chat, *reminders, status);
        panel.resize(520, 300);
        panel.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
        ASSERT_TRUE(panel.showsEmptyState());
        QTest::keyClicks(panel.input(), c.question);
        QTest::keyClick(panel.input(), Qt::Key_Return);
        ASSERT_TRUE(waitFor([&] { return !chat.busy() && chat.messages().size() == 2; }));
        ASSERT_EQ(chat.messages().back().kind, c.follows);
        QWidget* row = panel.row(chat.messages().front().id);
        ASSERT_TRUE(row);
        auto* text = row->findChild<QLabel*>();
        ASSERT_TRUE(text);
        EXPECT_EQ(text->text(), c.question);
        // Laid out whole and inside the list's view, as the answer under it is.
        QWidget* viewport = panel.list()->viewport();
        const auto shown = [&](QWidget* widget) {
            const QRect at(widget->mapTo(viewport, QPoint(0, 0)), widget->size());
            return widget->isVisible() && widget->height() >= widget->sizeHint().height() &&
                   viewport->rect().contains(at);
        };
        EXPECT_TRUE(waitFor([&] { return shown(text); }))
            << "the question is " << text->width() << "x" << text->height() << ", needs "
            << text->sizeHint().height() << " high";
        EXPECT_TRUE(shown(panel.row(chat.messages().back().id)));
    }
}

TEST_F(ChatPanelTest, LeavingTheChatKeepsAnotherOwnersDictationRoute) {
    QString owner;
    int cleared = 0;
    const ChatPanel::DictationRoute route{
        [&] { return owner; }, [&](const QString& o, std::function<void(const QString&)>) { owner = o; },
        [&] {
            owner.clear();
            ++cleared;
        }};
    {
        ChatPanel panel(chat, *reminders, status, route);
        panel.show();
        EXPECT_EQ(owner, "chat");
        owner = "edit";
        panel.hide();
        EXPECT_EQ(owner, "edit");
        EXPECT_EQ(cleared, 0);
        panel.show();
        panel.hide();
        EXPECT_EQ(owner, "");
        EXPECT_EQ(cleared, 1);
        EXPECT_FALSE(chat.visible());
    }
}

} // namespace
} // namespace kivro
