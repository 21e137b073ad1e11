#include "Kivro/AI/EditSession.h"
#include "Kivro/Dictation/Dictation.h"
#include "Kivro/Platform/AudioRecorder.h"
#include "Kivro/Platform/SpeechEngine.h"

#include "WritingFixture.h"

using namespace kivro;
using namespace kivro::test;

namespace {

class EditSessionTest : public WritingFixture {
protected:
    void SetUp() override {
        WritingFixture::SetUp();
        session = std::make_unique<EditSession>(*client, hud, pastes());
        session->setNotchHooks([this] { ++opened; }, [this] { ++collapsed; });
        QObject::connect(session.get(), &EditSession::petSignal,
                         [this](const MascotSignal& s) { pet << describe(s); });
    }

    void beginOn(const std::string& value, const std::string& selection = {}) {
        focusField(value, selection);
        session->begin();
        ASSERT_TRUE(session->hasTarget());
    }

    // Sends `instruction` and waits for the rewrite `result`.
    void rewrite(const QString& instruction, const std::string& result) {
        answer("/v1/edit", {result});
        session->setInstruction(instruction);
        session->submit();
        ASSERT_TRUE(session->streaming().has_value());
        ASSERT_TRUE(waitFor([&] { return !session->streaming(); }));
    }

    std::unique_ptr<EditSession> session;
    int opened = 0;
    int collapsed = 0;
};

TEST_F(EditSessionTest, SelectionIsOfferedAndOnlyItIsReplaced) {
    registerOrFail();
    beginOn("Dear Sam, hi there", "hi there");
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(session->appName(), "Text Editor");
    EXPECT_EQ(session->versions(), QStringList{"hi there"});
    EXPECT_EQ(session->index(), 0);

    rewrite("Friendlier", "  hello there, friend\n");
    EXPECT_EQ(session->versions(), (QStringList{"hi there", "hello there, friend"}));
    EXPECT_EQ(session->index(), 1);
    EXPECT_TRUE(session->instruction().isEmpty());
    const auto sent = bodies("/v1/edit");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["text"], "hi there");
    EXPECT_EQ(sent[0]["instruction"], "Friendlier");
    EXPECT_EQ(sent[0]["context"]["app"], "Text Editor");
    EXPECT_FALSE(sent[0]["context"].contains("url"));

    session->replace();
    EXPECT_EQ(collapsed, 1);
    EXPECT_FALSE(session->hasTarget());
    ASSERT_TRUE(waitFor([&] { return !ax_->writes.empty(); }));
    EXPECT_EQ(ax_->writes[0],
              std::make_pair(std::string("hello there, friend"), Accessibility::Placement::selectionOrCaret));
    ASSERT_TRUE(waitFor([&] { return pet.contains("happy"); }));
    EXPECT_EQ(pet, (QStringList{"busy", "idle", "happy"}));
}

TEST_F(EditSessionTest, WholeValueIsOfferedAndReplacedWhole) {
    registerOrFail();
    beginOn("  see you tmrw  ");
    EXPECT_EQ(session->versions(), QStringList{"see you tmrw"}); // as captured: the snapshot is cleaned
    rewrite("More formal", "See you tomorrow.");
    session->replace();
    ASSERT_TRUE(waitFor([&] { return !ax_->writes.empty(); }));
    EXPECT_EQ(ax_->writes[0].second, Accessibility::Placement::wholeField);
    EXPECT_EQ(field->value, "See you tomorrow.");
}

TEST_F(EditSessionTest, SubmittingFromAnEarlierVersionDropsTheLaterOnes) {
    registerOrFail();
    beginOn("draft zero");
    rewrite("one", "first");
    rewrite("two", "second");
    rewrite("three", "third");
    ASSERT_EQ(session->versions().size(), 4);
    session->step(-1);
    session->step(-1);
    EXPECT_EQ(session->draft(), "first");
    rewrite("again", "fourth");
    EXPECT_EQ(session->versions(), (QStringList{"draft zero", "first", "fourth"}));
    EXPECT_EQ(session->index(), 2);
    EXPECT_EQ(bodies("/v1/edit").back()["text"], "first");
}

TEST_F(EditSessionTest, StepsStayWithinTheVersions) {
    registerOrFail();
    beginOn("draft zero");
    rewrite("one", "first");
    session->step(-1);
    session->step(-1);
    EXPECT_EQ(session->index(), 0);
    session->step(1);
    session->step(1);
    session->step(5);
    EXPECT_EQ(session->index(), 1);
}

TEST_F(EditSessionTest, ReplaceIsIdleOnTheStartingTextWhileStreamingAndAfterDetach) {
    registerOrFail();
    beginOn("draft zero");
    session->replace();
    EXPECT_FALSE(session->canReplace());
    EXPECT_TRUE(session->hasTarget());

    rewrite("one", "first");
    EXPECT_TRUE(session->canReplace());
    auto slow = FakeAIServer::Answer::events({delta("sec"), delta("ond"), doneEvent()});
    slow.chunkDelay = std::chrono::milliseconds(200);
    server.script("/v1/edit", slow);
    session->setInstruction("two");
    session->submit();
    EXPECT_FALSE(session->canReplace());
    session->replace();
    session->step(-1);
    EXPECT_EQ(session->index(), 1);
    session->submit(); // a second request while one runs sends nothing
    ASSERT_TRUE(waitFor([&] { return !session->streaming(); }));
    EXPECT_EQ(server.requests("/v1/edit").size(), 2u);
    EXPECT_TRUE(ax_->writes.empty());
    EXPECT_EQ(collapsed, 0);

    session->detach();
    EXPECT_FALSE(session->canReplace());
    session->replace();
    QTest::qWait(30);
    EXPECT_TRUE(ax_->writes.empty());
    EXPECT_EQ(session->versions().size(), 3); // kept for display
}

struct EndCase {
    const char* name;
    FakeAIServer::Answer answer;
    std::optional<QString> error;
};

void PrintTo(const EndCase& c, std::ostream* os) {
    *os << c.name;
}

class EditSessionEnds : public EditSessionTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(EditSessionEnds, KeepTheVersionsAndTheInstruction) {
    registerOrFail();
    beginOn("draft zero");
    server.script("/v1/edit", GetParam().answer);
    session->setInstruction("Shorter");
    session->submit();
    ASSERT_TRUE(waitFor([&] { return !session->streaming(); }));
    EXPECT_EQ(session->versions(), QStringList{"draft zero"});
    EXPECT_EQ(session->error(), GetParam().error);
    EXPECT_EQ(session->instruction(), "Shorter");
    EXPECT_EQ(pet, (QStringList{"busy", "idle"}));
}

INSTANTIATE_TEST_SUITE_P(
    Table, EditSessionEnds,
    ::testing::Values(
        EndCase{"service_message_whole",
                FakeAIServer::Answer::json(500, {{"message", "The model is resting for a while."}}),
                QString("The model is resting for a while.")},
        EndCase{"quota", FakeAIServer::Answer::json(429, {{"error", "quota"}}),
                QString("That's today's AI allowance. It resets tomorrow.")},
        EndCase{"cut_short", FakeAIServer::Answer::events({delta("half")}),
                QString("The AI stopped before finishing. Try again.")},
        EndCase{"blank_answer", FakeAIServer::Answer::events({delta("  \n"), doneEvent()}), std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EditSessionTest, ErrorClearsOnTheNextSubmit) {
    registerOrFail();
    beginOn("draft zero");
    server.script("/v1/edit", FakeAIServer::Answer::json(500, {{"message", "nope"}}));
    session->setInstruction("Shorter");
    session->submit();
    ASSERT_TRUE(waitFor([&] { return session->error().has_value(); }));
    rewrite("Shorter", "zero");
    EXPECT_FALSE(session->error());
}

TEST_F(EditSessionTest, BlankInstructionIsNotSent) {
    registerOrFail();
    beginOn("draft zero");
    session->setInstruction(" \n\t ");
    session->submit();
    EXPECT_FALSE(session->streaming());
    QTest::qWait(30);
    EXPECT_TRUE(server.requests("/v1/edit").empty());
}

// Dictation without a microphone or an engine: only its route matters here.
struct SilentEngines final : SpeechEngines {
    std::optional<std::filesystem::path> packagedModel() const override { return std::nullopt; }
    std::unique_ptr<SpeechEngine> load(const std::filesystem::path&) override { return nullptr; }
};
struct SilentAudio final : AudioRecorder {
    void start(LevelHandler, FailureHandler) override {}
    void stop() override {}
    std::vector<float> samples() const override { return {}; }
};

TEST_F(EditSessionTest, DictationIsRoutedWhileTheSessionHoldsAField) {
    SilentEngines engines;
    SilentAudio audio;
    Dictation dictation(
        *settings, hud, engines, audio, [this]() -> AIClient& { return *client; }, pastes());
    session->setDictation(&dictation);
    registerOrFail();
    beginOn("draft zero");
    ASSERT_EQ(dictation.redirectOwner, QString("edit"));
    answer("/v1/edit", {"Draft zero."});
    session->setInstruction("typed half");
    dictation.redirect("fix the punctuation");
    ASSERT_TRUE(waitFor([&] { return !session->streaming(); }));
    ASSERT_EQ(bodies("/v1/edit").size(), 1u);
    EXPECT_EQ(bodies("/v1/edit")[0]["instruction"], "fix the punctuation");
    EXPECT_EQ(session->draft(), "Draft zero.");

    // Another owner's route survives the session letting go; the session's own does not.
    session->detach();
    EXPECT_FALSE(dictation.redirectOwner);
    session->setDictation(&dictation);
    beginOn("draft zero");
    dictation.setRedirect("chat", [](const QString&) {});
    session->detach();
    EXPECT_EQ(dictation.redirectOwner, QString("chat"));
    session->setDictation(nullptr);
}

struct BeginCase {
    const char* name;
    bool registered;
    bool withField;
    std::string value;
    std::string selection;
    const char* label;
};

void PrintTo(const BeginCase& c, std::ostream* os) {
    *os << c.name;
}

class EditSessionRefusals : public EditSessionTest, public ::testing::WithParamInterface<BeginCase> {};

TEST_P(EditSessionRefusals, OpenNothingAndKeepTheSession) {
    registerOrFail();
    beginOn("earlier text");
    session->setInstruction("keep me");
    opened = 0;
    const BeginCase& c = GetParam();
    if (!c.registered)
        client->turnOff();
    if (c.withField)
        focusField(c.value, c.selection);
    else
        noField();
    session->begin();
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(hudLabel(), c.label);
    EXPECT_EQ(session->versions(), QStringList{"earlier text"});
    EXPECT_EQ(session->instruction(), "keep me");
}

INSTANTIATE_TEST_SUITE_P(
    Table, EditSessionRefusals,
    ::testing::Values(BeginCase{"ai_off", false, true, "x", "", "Turn on Kivro AI in Settings"},
                      BeginCase{"no_field", true, false, "", "", "No text field"},
                      BeginCase{"blank_field", true, true, " \n ", "", "Nothing to edit"},
                      BeginCase{"blank_selection_of_blank_field", true, true, "", "  ", "Nothing to edit"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
