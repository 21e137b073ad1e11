#include "Kivro/AI/WriteAction.h"

#include "WritingFixture.h"

using namespace kivro;
using namespace kivro::test;

namespace {

class WriteActionTest : public WritingFixture {
protected:
    void SetUp() override {
        WritingFixture::SetUp();
        action = std::make_unique<WriteAction>(*client, hud, pastes());
        QObject::connect(action.get(), &WriteAction::petSignal,
                         [this](const MascotSignal& s) { pet << describe(s); });
    }

    void runToEnd() {
        action->run();
        ASSERT_TRUE(waitFor([&] { return !action->isRunning(); }));
    }

    std::unique_ptr<WriteAction> action;
};

TEST_F(WriteActionTest, AnswerRequestReplacesTheWholeFieldWithTheAnswer) {
    registerOrFail();
    focusField("/K   what is 2+2");
    answer("/v1/write", {" ", "4", "\n"});
    action->run();
    EXPECT_TRUE(action->isRunning());
    EXPECT_EQ(hudLabel(), "Answering");
    ASSERT_TRUE(waitFor([&] { return !action->isRunning(); }));

    EXPECT_EQ(field->value, "4");
    ASSERT_EQ(ax_->writes.size(), 1u);
    EXPECT_EQ(ax_->writes[0].second, Accessibility::Placement::wholeField);
    const auto sent = bodies("/v1/write");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["mode"], "answer");
    EXPECT_EQ(sent[0]["text"], "what is 2+2");
    EXPECT_EQ(sent[0]["context"]["app"], "Text Editor");
    EXPECT_EQ(hudLabel(), "Done");
    EXPECT_EQ(pet, (QStringList{"busy", "happy", "idle"}));
}

TEST_F(WriteActionTest, SelectionRewriteGoesAtTheSelection) {
    registerOrFail();
    focusField("Dear Sam, hi there", "hi there");
    answer("/v1/write", {"Hello there"});
    runToEnd();
    ASSERT_EQ(ax_->writes.size(), 1u);
    EXPECT_EQ(ax_->writes[0],
              std::make_pair(std::string("Hello there"), Accessibility::Placement::selectionOrCaret));
    const auto sent = bodies("/v1/write");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["mode"], "rewrite");
    EXPECT_EQ(sent[0]["selection"], "hi there");
}

struct RefusalCase {
    const char* name;
    bool registered;
    bool withField;
    std::string value;
    std::string selection;
    std::string app;
    const char* label;
    const char* symbol;
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.name;
}

class WriteActionRefusals : public WriteActionTest, public ::testing::WithParamInterface<RefusalCase> {};

std::string repeated(const std::string& unit, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i)
        out += unit;
    return out;
}

TEST_P(WriteActionRefusals, SayWhyAndSendNothing) {
    const RefusalCase& c = GetParam();
    if (c.registered)
        registerOrFail();
    if (c.withField)
        focusField(c.value, c.selection, c.app);
    else
        noField();
    action->run();
    EXPECT_FALSE(action->isRunning());
    EXPECT_EQ(hudLabel(), c.label);
    EXPECT_EQ(hudSymbol(), c.symbol);
    QTest::qWait(50);
    EXPECT_TRUE(server.requests("/v1/write").empty());
    EXPECT_TRUE(pet.isEmpty());
    if (field) {
        EXPECT_EQ(field->value, c.value);
    }
}

const std::string kEditor = "org.gnome.TextEditor";

INSTANTIATE_TEST_SUITE_P(
    Table, WriteActionRefusals,
    ::testing::Values(
        RefusalCase{"ai_off", false, true, "hello", "", kEditor, "Turn on Kivro AI in Settings", "sparkles"},
        RefusalCase{"no_field", true, false, "", "", kEditor, "No text field", "character.cursor.ibeam"},
        RefusalCase{"terminal_without_selection", true, true, "", "", "konsole", "Select text first",
                    "character.cursor.ibeam"},
        RefusalCase{"over_ten_thousand_characters", true, true, repeated("🙂", 10001), "", kEditor,
                    "Too much text", "text.badge.xmark"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WriteActionTest, TenThousandCharactersAreSent) {
    registerOrFail();
    focusField(repeated("👨‍👩‍👧", 5000) + repeated("a", 5000));
    answer("/v1/write", {"ok"});
    runToEnd();
    EXPECT_EQ(server.requests("/v1/write").size(), 1u);
}

struct FailureCase {
    const char* name;
    FakeAIServer::Answer answer;
    const char* label;
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

class WriteActionFailures : public WriteActionTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(WriteActionFailures, LeaveTheFieldAlone) {
    registerOrFail();
    focusField("write a haiku");
    server.script("/v1/write", GetParam().answer);
    runToEnd();
    EXPECT_EQ(hudLabel(), GetParam().label);
    EXPECT_EQ(hudSymbol(), "exclamationmark.triangle.fill");
    EXPECT_TRUE(ax_->writes.empty());
    EXPECT_EQ(field->value, "write a haiku");
    EXPECT_EQ(pet, (QStringList{"busy", "idle"}));
}

INSTANTIATE_TEST_SUITE_P(
    Table, WriteActionFailures,
    ::testing::Values(
        FailureCase{"fourteen_character_message",
                    FakeAIServer::Answer::json(500, {{"message", "Fourteen chars"}}), "Fourteen chars"},
        FailureCase{"fifteen_character_message",
                    FakeAIServer::Answer::json(500, {{"message", "Fifteen chars!!"}}), "Fifteen chars…"},
        FailureCase{"quota", FakeAIServer::Answer::json(429, {{"error", "quota"}}), "That's today'…"},
        FailureCase{"blank_answer", FakeAIServer::Answer::events({delta(" \n "), doneEvent()}),
                    "Nothing to add"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WriteActionTest, SecondRunWhileRunningSendsNothing) {
    registerOrFail();
    focusField("write a haiku");
    auto slow = FakeAIServer::Answer::events({delta("Leaves"), doneEvent()});
    slow.chunkDelay = std::chrono::milliseconds(300);
    server.script("/v1/write", slow);
    action->run();
    action->run();
    ASSERT_TRUE(waitFor([&] { return !action->isRunning(); }));
    EXPECT_EQ(server.requests("/v1/write").size(), 1u);
    EXPECT_EQ(pet, (QStringList{"busy", "happy", "idle"}));
    EXPECT_EQ(field->value, "Leaves");
}

TEST_F(WriteActionTest, TextThatNeverReachedTheFieldIsNotCalledDone) {
    registerOrFail();
    // A terminal is never sent a line break: the paste is refused.
    focusField("", "ls", "konsole");
    answer("/v1/write", {"ls -la\nrm -rf build"});
    runToEnd();
    EXPECT_EQ(hudLabel(), "Not pasted");
    EXPECT_EQ(pet, (QStringList{"busy", "idle"}));
}

} // namespace
