#include "KivroCore/AI/AIProtocol.h"

#include <gtest/gtest.h>

#include <string>

using namespace kivro;
using namespace kivro::ai;

namespace {

struct ErrorCase {
    const char* name;
    int status;
    std::string body;
    AIError expected;
};

void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << c.name;
}

class ErrorAnswer : public ::testing::TestWithParam<ErrorCase> {};

} // namespace

TEST_P(ErrorAnswer, MapsToTheUserText) {
    EXPECT_EQ(errorFor(GetParam().status, GetParam().body), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, ErrorAnswer,
    ::testing::Values(
        ErrorCase{"EmptyInput400", 400, R"({"error":"empty_input","message":"ignored"})",
                  AIError::server("There's nothing to work with here.")},
        ErrorCase{"OtherCode400", 400, R"({"error":"bad_mode"})",
                  AIError::server("The AI service returned 400 (bad_mode).")},
        ErrorCase{"Rejected401", 401, R"({"message":"unknown install"})", AIError::notRegistered()},
        ErrorCase{"Forbidden403", 403, "", AIError::notRegistered()},
        ErrorCase{"TooLarge413", 413, R"({"message":"ignored"})",
                  AIError::server("That's too much text for one go.")},
        ErrorCase{"Quota429", 429, R"({"error":"quota","resetsAt":"2026-12-17T00:00:00Z"})",
                  AIError::quota("2026-12-17T00:00:00Z")},
        ErrorCase{"QuotaWithoutTextReset429", 429, R"({"error":"quota","resetsAt":86400})", AIError::quota()},
        ErrorCase{"RateLimit429", 429, R"({"error":"rate"})",
                  AIError::server("Slow down a little and try again.")},
        ErrorCase{"Bare429", 429, "", AIError::server("Slow down a little and try again.")},
        ErrorCase{"Paused503", 503, R"({"message":"ignored"})", AIError::paused()},
        ErrorCase{"Message500", 500, R"({"message":"The model is overloaded."})",
                  AIError::server("The model is overloaded.")},
        ErrorCase{"MessageWinsOverCode402", 402, R"({"error":"payment","message":"Pay first."})",
                  AIError::server("Pay first.")},
        ErrorCase{"NotJson502", 502, "<html>Bad gateway</html>",
                  AIError::server("The AI service returned 502.")},
        ErrorCase{"NumericCode404", 404, R"({"error":42,"message":7})",
                  AIError::server("The AI service returned 404.")},
        ErrorCase{"ArrayBody500", 500, R"(["message"])", AIError::server("The AI service returned 500.")},
        ErrorCase{"NotHttp0", 0, "", AIError::server("The AI service returned 0.")}));

TEST(AIError, DescriptionsAreTheUserTexts) {
    EXPECT_STREQ(AIError::quota("tomorrow").what(), "That's today's AI allowance. It resets tomorrow.");
    EXPECT_STREQ(AIError::notRegistered().what(), "Turn on AI in Settings first.");
    EXPECT_STREQ(AIError::paused().what(), "The AI service is taking a short break. Try again later.");
    EXPECT_EQ(AIError::network("Connection refused").description(), "Connection refused");
    EXPECT_NE(AIError::server("x"), AIError::network("x"));
    EXPECT_NE(AIError::quota("a"), AIError::quota("b"));
}

namespace {

struct EventCase {
    const char* name;
    SSEEvent event;
    StreamAction::Kind kind;
    std::string text;
};

void PrintTo(const EventCase& c, std::ostream* os) {
    *os << c.name;
}

class StreamEvent : public ::testing::TestWithParam<EventCase> {};

} // namespace

TEST_P(StreamEvent, TellsTheStreamWhatToDo) {
    StreamAction action = actionFor(GetParam().event);
    EXPECT_EQ(action.kind, GetParam().kind);
    if (action.kind == StreamAction::Kind::yield) {
        EXPECT_EQ(action.text, GetParam().text);
    }
    if (action.kind == StreamAction::Kind::fail) {
        ASSERT_TRUE(action.error);
        EXPECT_EQ(*action.error, AIError::server(GetParam().text));
    }
}

using K = StreamAction::Kind;
INSTANTIATE_TEST_SUITE_P(
    Events, StreamEvent,
    ::testing::Values(
        EventCase{"DeltaText", {"delta", R"({"text":"Hel"})"}, K::yield, "Hel"},
        EventCase{"DeltaEmptyText", {"delta", R"({"text":""})"}, K::yield, ""},
        EventCase{"DeltaNotJson", {"delta", "Hel"}, K::ignore, ""},
        EventCase{"DeltaNumberText", {"delta", R"({"text":5})"}, K::ignore, ""},
        EventCase{"DeltaWithoutText", {"delta", R"({"content":"x"})"}, K::ignore, ""},
        EventCase{"Done", {"done", ""}, K::done, ""},
        EventCase{"ErrorWithMessage", {"error", R"({"message":"Too long."})"}, K::fail, "Too long."},
        EventCase{"ErrorNotJson", {"error", "oops"}, K::fail, "The AI hit a snag."},
        EventCase{"ErrorNumberMessage", {"error", R"({"message":1})"}, K::fail, "The AI hit a snag."},
        EventCase{"DefaultName", {"message", R"({"text":"x"})"}, K::ignore, ""},
        EventCase{"OtherName", {"ping", "{}"}, K::ignore, ""}));

TEST(AIProtocol, JoinsRequestPathsBelowTheRootsOwnPath) {
    EXPECT_EQ(joinedPath("", "/v1/chat"), "/v1/chat");
    EXPECT_EQ(joinedPath("/", "/v1/chat"), "/v1/chat");
    EXPECT_EQ(joinedPath("/api", "/v1/chat"), "/api/v1/chat");
    EXPECT_EQ(joinedPath("/api/", "/v1/chat"), "/api/v1/chat");
    EXPECT_EQ(joinedPath("/api", "v1/register"), "/api/v1/register");
}

TEST(AIProtocol, RegistrationAnswers) {
    EXPECT_EQ(installIdFromRegistration(201, R"({"installId":"inst-1","other":true})"), "inst-1");
    auto failure = [](int status, const std::string& body) {
        try {
            installIdFromRegistration(status, body);
        } catch (const AIError& e) {
            return std::string(e.what());
        } catch (const AnswerFormatError&) {
            return std::string("format");
        }
        return std::string("no failure");
    };
    EXPECT_EQ(failure(200, R"({"installID":"capital-d"})"), "Couldn't turn on AI (200).");
    EXPECT_EQ(failure(200, R"({"installId":7,"message":"Try later."})"), "Try later.");
    EXPECT_EQ(failure(403, R"({"message":"That check didn't pass."})"), "That check didn't pass.");
    EXPECT_EQ(failure(403, "Forbidden"), "Couldn't turn on AI (403).");
    EXPECT_EQ(failure(500, R"({"installId":"ignored"})"), "Couldn't turn on AI (500).");
    EXPECT_EQ(failure(200, "<html>"), "format");
}

TEST(AIProtocol, RegistrationBodyCarriesKeyTokenAndVersion) {
    auto body = nlohmann::json::parse(registrationBody("cHVi", "tok/en+=", "0.1.0"));
    EXPECT_EQ(body, (nlohmann::json{
                        {"publicKey", "cHVi"}, {"turnstileToken", "tok/en+="}, {"appVersion", "0.1.0"}}));
}

TEST(AIProtocol, QuotaAnswers) {
    EXPECT_EQ(quotaAnswer(R"({"actionsRemaining":42})")->actionsRemaining, 42);
    EXPECT_EQ(quotaAnswer(R"({"actionsRemaining":42.0})")->actionsRemaining, 42);
    EXPECT_EQ(quotaAnswer(R"({"actionsRemaining":4.5})")->actionsRemaining, std::nullopt);
    EXPECT_EQ(quotaAnswer(R"({"actionsRemaining":true})")->actionsRemaining, std::nullopt);
    EXPECT_EQ(quotaAnswer(R"({"actionsRemaining":"42"})")->actionsRemaining, std::nullopt);
    EXPECT_EQ(quotaAnswer(R"({})")->actionsRemaining, std::nullopt);
    EXPECT_FALSE(quotaAnswer("[42]"));
    EXPECT_FALSE(quotaAnswer("forty-two"));
}

TEST(AIProtocol, ObjectAnswers) {
    EXPECT_EQ(objectAnswer(R"({"bullets":["a"]})"), (nlohmann::json{{"bullets", {"a"}}}));
    EXPECT_THROW(objectAnswer("{"), AnswerFormatError);
    try {
        objectAnswer("[1,2]");
        FAIL() << "an array is not an answer";
    } catch (const AIError& e) {
        EXPECT_EQ(e, AIError::server("The AI service sent something unexpected."));
    }
}

TEST(AIProtocol, LocaleTags) {
    EXPECT_EQ(localeTag("pt", "BR"), "pt-BR");
    EXPECT_EQ(localeTag("es", "419"), "es");
    EXPECT_EQ(localeTag("de", ""), "de");
    EXPECT_EQ(localeTag("", ""), "en");
}

TEST(AIProtocol, LastErrorLine) {
    EXPECT_EQ(lastErrorLine("14:05", "/v1/chat", "Turn on AI in Settings first."),
              "14:05 /v1/chat: Turn on AI in Settings first.");
}
