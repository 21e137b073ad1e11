#include "AIClientFixture.h"
#include "Kivro/Base/SettingKeys.h"

#include <QSignalSpy>
#include <QTimer>

using namespace kivro;
using namespace kivro::test;
using Answer = FakeAIServer::Answer;
using Json = nlohmann::json;

namespace {

class AIStreamTest : public AIClientFixture {
protected:
    void SetUp() override {
        AIClientFixture::SetUp();
        registerOrFail();
    }
};

std::vector<std::string> bytesOf(const std::string& text) {
    std::vector<std::string> out;
    for (char c : text)
        out.emplace_back(1, c);
    return out;
}

std::string crlf(const std::string& lf) {
    std::string out;
    for (char c : lf) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

} // namespace

TEST_F(AIStreamTest, YieldsDeltasInOrderThenRefreshesTheAllowance) {
    server.setQuota(41);
    // One byte per chunk, with CRLF line ends and a comment: lines come together across reads.
    server.script("/v1/chat", Answer::events(bytesOf(
                                  crlf(": hello\n" + delta("Hel") + delta("lo, wörld") + doneEvent()))));
    QSignalSpy quota(client.get(), &AIClient::remainingTodayChanged);
    const StreamOutcome out = runStream("/v1/chat", {{"message", "hi"}});
    EXPECT_TRUE(out.finished);
    EXPECT_FALSE(out.error);
    EXPECT_EQ(out.pieces, (QStringList{"Hel", "lo, wörld"}));
    EXPECT_TRUE(waitFor([&] { return client->remainingToday() == 41; }));
    EXPECT_EQ(server.requests("/v1/quota").size(), 2u);

    const auto sent = server.requests("/v1/chat").at(0);
    EXPECT_TRUE(sent.signatureValid) << sent.verdict;
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.body, R"({"message":"hi"})");
    EXPECT_EQ(sent.headers.at("X-Kivro-Install"), "install-1");
    EXPECT_EQ(sent.headers.at("Content-Type"), "application/json");
    EXPECT_FALSE(client->lastError());
}

TEST_F(AIStreamTest, CompleteJoinsThePieces) {
    server.script("/v1/write", Answer::events({delta("Dear Ana,"), delta(" thanks."), doneEvent()}));
    std::optional<std::expected<QString, AIError>> result;
    client->complete("/v1/write", {{"text", "x"}}, nullptr, [&](auto r) { result = r; });
    ASSERT_TRUE(waitFor([&] { return result.has_value(); }));
    ASSERT_TRUE(*result);
    EXPECT_EQ(**result, "Dear Ana, thanks.");
}

TEST_F(AIStreamTest, AnAnswerThatStopsWithoutDoneFailsAfterItsPieces) {
    server.script("/v1/chat",
                  Answer::events({delta("One"), delta("Two"), "event: delta\ndata: {\"text\":\"Three\"}"}));
    const StreamOutcome out = runStream("/v1/chat");
    EXPECT_EQ(out.pieces, (QStringList{"One", "Two"})) << "an unfinished last line is never fed";
    ASSERT_TRUE(out.error);
    EXPECT_EQ(*out.error, AIError::server("The AI stopped before finishing. Try again."));
    ASSERT_TRUE(client->lastError());
    EXPECT_TRUE(client->lastError()->endsWith(" /v1/chat: The AI stopped before finishing. Try again."));

    server.script("/v1/write", Answer::events({delta("One")}));
    std::optional<std::expected<QString, AIError>> result;
    client->complete("/v1/write", {}, nullptr, [&](auto r) { result = r; });
    ASSERT_TRUE(waitFor([&] { return result.has_value(); }));
    ASSERT_FALSE(*result);
    EXPECT_EQ(result->error(), AIError::server("The AI stopped before finishing. Try again."));
}

TEST_F(AIStreamTest, SkipsWhatItCannotUseAndStopsAtAnErrorEvent) {
    server.script("/v1/edit",
                  Answer::events({delta("A"), "event: delta\ndata: not json\n\n",
                                  "event: delta\ndata: {\"text\":5}\n\n", "data: {\"text\":\"x\"}\n\n",
                                  "event: progress\ndata: {\"text\":\"x\"}\n\n", delta("B"),
                                  "event: error\ndata: {\"message\":\"That mode isn't available.\"}\n\n",
                                  delta("never"), doneEvent()}));
    StreamOutcome out = runStream("/v1/edit");
    EXPECT_EQ(out.pieces, (QStringList{"A", "B"}));
    ASSERT_TRUE(out.error);
    EXPECT_EQ(*out.error, AIError::server("That mode isn't available."));

    server.script("/v1/edit", Answer::events({"event: error\ndata: {\"code\":1}\n\n"}));
    out = runStream("/v1/edit");
    ASSERT_TRUE(out.error);
    EXPECT_EQ(*out.error, AIError::server("The AI hit a snag."));
    EXPECT_EQ(server.requests("/v1/quota").size(), 1u) << "only a finished answer refreshes the allowance";
}

TEST_F(AIStreamTest, AConnectionCutMidEventFailsAfterThePiecesBeforeIt) {
    Answer answer = Answer::events({delta("One"), "event: delta\ndata: {\"te"});
    answer.cut = true;
    server.script("/v1/chat", answer);
    const StreamOutcome out = runStream("/v1/chat");
    EXPECT_EQ(out.pieces, QStringList{"One"});
    ASSERT_TRUE(out.error);
    // The network layer reports the cut as a broken connection, or, when the close arrives with
    // the last bytes, as an answer that ended without "done".
    EXPECT_TRUE(out.error->kind() == AIError::Kind::network ||
                *out.error == AIError::server("The AI stopped before finishing. Try again."))
        << out.error->what();
    EXPECT_EQ(client->installID(), "install-1");
}

TEST_F(AIStreamTest, ASilentServiceIsCutOffWithoutBlockingTheGuiThread) {
    client->setTimeout(std::chrono::milliseconds(300));
    Answer hang;
    hang.hang = true;
    server.script("/v1/chat", hang);
    server.script("/v1/digest", hang);

    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(10);
    const StreamOutcome out = runStream("/v1/chat");
    ASSERT_TRUE(out.error);
    EXPECT_EQ(*out.error, AIError::network("The request timed out."));
    EXPECT_GT(ticks, 10) << "the GUI thread kept running while the request waited";

    auto json = runJson("/v1/digest");
    ASSERT_FALSE(json);
    EXPECT_EQ(json.error().description(), "The request timed out.");

    // An answer that starts and then stalls is cut off too.
    Answer stall = Answer::events({delta("One"), delta("Two")});
    stall.chunkDelay = std::chrono::milliseconds(1500);
    server.script("/v1/chat", stall);
    const StreamOutcome stalled = runStream("/v1/chat");
    ASSERT_TRUE(stalled.error);
    EXPECT_EQ(*stalled.error, AIError::network("The request timed out."));
    server.releaseHanging();
}

TEST_F(AIStreamTest, DroppingTheStreamStopsTheRequest) {
    Answer slow = Answer::events({delta("One"), delta("Two"), delta("Three"), doneEvent()});
    slow.chunkDelay = std::chrono::milliseconds(200);
    server.script("/v1/chat", slow);
    auto stream = client->stream("/v1/chat", {{"text", "x"}});
    QStringList pieces;
    bool ended = false;
    QObject::connect(stream.get(), &AIStream::piece, [&](const QString& p) { pieces << p; });
    QObject::connect(stream.get(), &AIStream::finished, [&] { ended = true; });
    QObject::connect(stream.get(), &AIStream::failed, [&] { ended = true; });
    ASSERT_TRUE(waitFor([&] { return !pieces.isEmpty(); }));
    stream.reset();
    QTest::qWait(800);
    EXPECT_EQ(pieces, QStringList{"One"});
    EXPECT_FALSE(ended);
    ASSERT_TRUE(client->lastError());
    EXPECT_TRUE(client->lastError()->contains(" /v1/chat: ")) << *client->lastError();
}

TEST_F(AIStreamTest, WithoutAnInstallNothingIsSent) {
    client->turnOff();
    const StreamOutcome out = runStream("/v1/chat");
    ASSERT_TRUE(out.error);
    EXPECT_EQ(*out.error, AIError::notRegistered());
    EXPECT_TRUE(server.requests("/v1/chat").empty());
    ASSERT_TRUE(client->lastError());
    EXPECT_TRUE(client->lastError()->endsWith(" /v1/chat: Turn on AI in Settings first."));
}

TEST_F(AIStreamTest, OnlyTheStartOfALongErrorAnswerIsRead) {
    // The message sits past the first 4097 bytes, so it is never seen.
    server.script("/v1/chat",
                  Answer::text(500, std::string(5000, ' ') + R"({"message":"hidden"})", "application/json"));
    const StreamOutcome out = runStream("/v1/chat");
    ASSERT_TRUE(out.error);
    EXPECT_EQ(*out.error, AIError::server("The AI service returned 500."));

    server.script("/v1/chat",
                  Answer::text(500, std::string(4000, ' ') + R"({"message":"seen"})", "application/json"));
    EXPECT_EQ(runStream("/v1/chat").error, AIError::server("seen"));
}

namespace {

struct StatusCase {
    const char* name;
    Answer answer;
    AIError expected;
    bool forgets;
};

void PrintTo(const StatusCase& c, std::ostream* os) {
    *os << c.name;
}

class ErrorStatus : public AIStreamTest, public ::testing::WithParamInterface<StatusCase> {};

} // namespace

TEST_P(ErrorStatus, StreamAndJsonGiveTheUserText) {
    server.script("/v1/chat", GetParam().answer);
    const StreamOutcome out = runStream("/v1/chat");
    ASSERT_TRUE(out.error);
    EXPECT_EQ(*out.error, GetParam().expected);
    EXPECT_TRUE(out.pieces.isEmpty());
    ASSERT_TRUE(client->lastError());
    EXPECT_TRUE(client->lastError()->endsWith(" /v1/chat: " +
                                              QString::fromStdString(GetParam().expected.description())))
        << client->lastError()->toStdString();
    EXPECT_EQ(client->installID().has_value(), !GetParam().forgets);
    EXPECT_EQ(settings->contains(Keys::aiInstallID), !GetParam().forgets);
    if (GetParam().forgets) {
        EXPECT_EQ(client->remainingToday(), std::nullopt);
        registerOrFail();
    }

    server.script("/v1/digest", GetParam().answer);
    auto json = runJson("/v1/digest");
    ASSERT_FALSE(json);
    EXPECT_EQ(json.error().aiError(), GetParam().expected);
    EXPECT_TRUE(client->lastError()->endsWith(" /v1/digest: " +
                                              QString::fromStdString(GetParam().expected.description())));
    EXPECT_EQ(client->installID().has_value(), !GetParam().forgets);
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, ErrorStatus,
    ::testing::Values(
        StatusCase{"EmptyInput400", Answer::json(400, {{"error", "empty_input"}}),
                   AIError::server("There's nothing to work with here."), false},
        StatusCase{"OtherCode400", Answer::json(400, {{"error", "bad_mode"}}),
                   AIError::server("The AI service returned 400 (bad_mode)."), false},
        StatusCase{"Rejected401", Answer::json(401, {{"error", "unknown_install"}}), AIError::notRegistered(),
                   true},
        StatusCase{"Forbidden403", Answer::json(403, {{"error", "banned"}}), AIError::notRegistered(), false},
        StatusCase{"NotFound404", Answer::json(404, {{"error", "not_found"}}),
                   AIError::server("The AI service returned 404 (not_found)."), false},
        StatusCase{"TooLarge413", Answer::json(413, Json::object()),
                   AIError::server("That's too much text for one go."), false},
        StatusCase{"Quota429", Answer::json(429, {{"error", "quota"}, {"resetsAt", "2026-12-17T00:00:00Z"}}),
                   AIError::quota("2026-12-17T00:00:00Z"), false},
        StatusCase{"RateLimit429", Answer::json(429, {{"error", "rate"}}),
                   AIError::server("Slow down a little and try again."), false},
        StatusCase{"WithMessage500", Answer::json(500, {{"message", "The model is overloaded."}}),
                   AIError::server("The model is overloaded."), false},
        StatusCase{"NotJson502", Answer::text(502, "<html>Bad gateway</html>", "text/html"),
                   AIError::server("The AI service returned 502."), false},
        StatusCase{"Paused503", Answer::json(503, {{"error", "paused"}}), AIError::paused(), false}));
