#include "AIClientFixture.h"
#include "Kivro/Base/SettingKeys.h"

#include "KivroCore/Support/Files.h"
#include "KivroCore/Support/Version.h"
#include "KivroCore/Text/Base64.h"

#include <QLocale>
#include <QSignalSpy>

#include <sodium.h>

using namespace kivro;
using namespace kivro::test;
using Answer = FakeAIServer::Answer;
using Json = nlohmann::json;

namespace {
class AIClientTest : public AIClientFixture {};
} // namespace

TEST_F(AIClientTest, RegistersWithTheTokenThenKnowsTheAllowance) {
    server.setExpectedToken("0.human-check-token");
    server.setQuota(42);
    QSignalSpy installChanges(client.get(), &AIClient::installIDChanged);
    auto refused = registerWith("0.stale-token");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().description(), "The human check didn't pass.");
    EXPECT_FALSE(client->installID());
    ASSERT_TRUE(registerWith("0.human-check-token"));

    const auto registrations = server.requests("/v1/register");
    ASSERT_EQ(registrations.size(), 2u);
    EXPECT_EQ(Json::parse(registrations[0].body)["turnstileToken"], "0.stale-token");
    const Json body = Json::parse(registrations[1].body);
    EXPECT_EQ(body["turnstileToken"], "0.human-check-token");
    EXPECT_EQ(body["appVersion"], kVersion);
    EXPECT_EQ(body["publicKey"].get<std::string>().size(), 44u);
    EXPECT_EQ(registrations[1].headers.count("X-Kivro-Signature"), 0u);
    EXPECT_EQ(registrations[1].headers.count("X-Kivro-Install"), 0u);
    EXPECT_EQ(registrations[1].headers.at("Content-Type"), "application/json");

    EXPECT_EQ(client->installID(), "install-1");
    EXPECT_EQ(settings->value(Keys::aiInstallID), "install-1");
    EXPECT_EQ(installChanges.count(), 1);
    EXPECT_EQ(client->remainingToday(), 42);
    const auto quota = server.requests("/v1/quota");
    ASSERT_EQ(quota.size(), 1u);
    EXPECT_TRUE(quota[0].signatureValid) << quota[0].verdict;
    EXPECT_EQ(quota[0].method, "GET");
    EXPECT_TRUE(quota[0].body.empty());

    // Registration and the allowance never go to the request log.
    EXPECT_FALSE(std::filesystem::exists(logFile));

    // A new client of the same settings starts with AI on.
    AIClient again(*settings, keys, logFile);
    EXPECT_EQ(again.installID(), "install-1");
    EXPECT_EQ(again.remainingToday(), std::nullopt);
    settings->set(SettingKey<qint64>{"aiInstallID"}, 7);
    EXPECT_FALSE(AIClient(*settings, keys, logFile).installID()) << "only a text is an install id";
}

TEST_F(AIClientTest, RegisteringAgainKeepsTheKeyAndTakesTheNewId) {
    registerOrFail();
    registerOrFail();
    const auto registrations = server.requests("/v1/register");
    ASSERT_EQ(registrations.size(), 2u);
    EXPECT_EQ(Json::parse(registrations[0].body)["publicKey"],
              Json::parse(registrations[1].body)["publicKey"]);
    EXPECT_EQ(client->installID(), "install-2");
    EXPECT_EQ(keys.writeCount(), 1);
}

namespace {

struct RegistrationCase {
    const char* name;
    Answer answer;
    std::optional<std::string> failure; // none: AI turns on
};

void PrintTo(const RegistrationCase& c, std::ostream* os) {
    *os << c.name;
}

class Registration : public AIClientFixture, public ::testing::WithParamInterface<RegistrationCase> {};

} // namespace

TEST_P(Registration, AnswersTurnAIOnOrSayWhyNot) {
    server.script("/v1/register", GetParam().answer);
    auto result = registerWith("token");
    if (!GetParam().failure) {
        ASSERT_TRUE(result) << result.error().description().toStdString();
        EXPECT_EQ(client->installID(), "scripted-id");
        return;
    }
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().description().toStdString(), *GetParam().failure);
    EXPECT_FALSE(client->installID());
    EXPECT_FALSE(settings->contains(Keys::aiInstallID));
    EXPECT_FALSE(client->lastError()) << "registration never touches the last failure";
    EXPECT_TRUE(server.requests("/v1/quota").empty());
}

INSTANTIATE_TEST_SUITE_P(
    Answers, Registration,
    ::testing::Values(
        RegistrationCase{"Created201", Answer::json(201, {{"installId", "scripted-id"}}), std::nullopt},
        RegistrationCase{"CapitalD200", Answer::json(200, {{"installID", "scripted-id"}}),
                         "Couldn't turn on AI (200)."},
        RegistrationCase{
            "CapitalDWithMessage200",
            Answer::json(200, {{"installID", "scripted-id"}, {"message", "Update Kivro first."}}),
            "Update Kivro first."},
        RegistrationCase{"ForbiddenWithMessage403",
                         Answer::json(403, {{"message", "The check didn't pass."}}),
                         "The check didn't pass."},
        RegistrationCase{"ForbiddenNotJson403", Answer::text(403, "Forbidden"), "Couldn't turn on AI (403)."},
        RegistrationCase{"Rejected401KeepsNothing", Answer::json(401, {{"error", "nope"}}),
                         "Couldn't turn on AI (401)."},
        RegistrationCase{"NotJson200", Answer::text(200, "<html>"),
                         "The answer couldn't be read because it isn't in the correct format."}));

TEST_F(AIClientTest, WithoutAKeyringAIStaysOffAndNothingIsSent) {
    keys.setAvailable(false);
    auto result = registerWith("token");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().description(), KeyStore::unavailableText());
    EXPECT_TRUE(server.requests().empty());
    EXPECT_FALSE(client->installID());

    // A keyring that reads but cannot keep the key: the key is not registered either.
    keys.setAvailable(true);
    keys.setWritesFail(true);
    result = registerWith("token");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().description(), KeyStore::unavailableText());
    EXPECT_TRUE(server.requests().empty());
    EXPECT_FALSE(keys.item("installKey"));
}

TEST_F(AIClientTest, AKeyringThatStopsAnsweringDoesNotReplaceTheKey) {
    registerOrFail();
    const auto key = keys.item("installKey");
    keys.setAvailable(false);
    const StreamOutcome out = runStream("/v1/chat");
    ASSERT_TRUE(out.error);
    EXPECT_EQ(*out.error, AIError::network(KeyStore::unavailableText().toStdString()));
    keys.setAvailable(true);
    EXPECT_EQ(keys.item("installKey"), key);
    EXPECT_EQ(client->installID(), "install-1");
    EXPECT_TRUE(server.requests("/v1/chat").empty());
}

TEST_F(AIClientTest, AStoredValueThatIsNoKeyIsReplacedAndTheServiceThenRejectsTheInstall) {
    registerOrFail();
    const auto oldKey = keys.item("installKey");
    keys.putItem("installKey", QByteArray("too short"));
    const StreamOutcome out = runStream("/v1/chat");
    ASSERT_TRUE(out.error);
    EXPECT_EQ(*out.error, AIError::notRegistered());
    const auto newKey = keys.item("installKey");
    ASSERT_TRUE(newKey);
    EXPECT_EQ(newKey->size(), 32);
    EXPECT_NE(newKey, oldKey);
    EXPECT_EQ(server.requests("/v1/chat").at(0).verdict, "signature does not verify");
    EXPECT_FALSE(client->installID()) << "a 401 forgets the install";

    // The next registration sends the new key.
    registerOrFail();
    const std::string sent = Json::parse(server.requests("/v1/register").back().body)["publicKey"];
    EXPECT_EQ(text::base64Decode(sent), server.publicKeyOf(client->installID()->toStdString()));
}

TEST_F(AIClientTest, ADeletedKeyIsRecreatedAndStored) {
    registerOrFail();
    const auto oldKey = keys.item("installKey");
    keys.remove("installKey");
    runStream("/v1/chat");
    const auto newKey = keys.item("installKey");
    ASSERT_TRUE(newKey);
    EXPECT_NE(newKey, oldKey);
    EXPECT_EQ(keys.writeCount(), 2);
    EXPECT_FALSE(client->installID()) << "the service does not know the new key";
}

TEST_F(AIClientTest, TurningOffForgetsTheInstallAndTheKey) {
    registerOrFail();
    client->turnOff();
    EXPECT_FALSE(client->installID());
    EXPECT_FALSE(settings->contains(Keys::aiInstallID));
    EXPECT_FALSE(keys.item("installKey"));
    registerOrFail();
    const auto registrations = server.requests("/v1/register");
    EXPECT_NE(Json::parse(registrations[0].body)["publicKey"],
              Json::parse(registrations[1].body)["publicKey"]);
}

TEST_F(AIClientTest, AllowanceRefresh) {
    client->refreshQuota();
    QTest::qWait(100);
    EXPECT_TRUE(server.requests().empty()) << "no install, nothing sent";

    registerOrFail();
    EXPECT_EQ(client->remainingToday(), 42);

    auto refresh = [&] {
        bool done = false;
        client->refreshQuota([&] { done = true; });
        EXPECT_TRUE(waitFor([&] { return done; }));
    };
    server.script("/v1/quota", Answer::json(200, Json::array({1})));
    refresh();
    EXPECT_EQ(client->remainingToday(), 42) << "an answer that is not an object changes nothing";

    server.script("/v1/quota", Answer::json(500, {{"message", "down"}}));
    refresh();
    EXPECT_EQ(client->remainingToday(), 42);
    EXPECT_FALSE(client->lastError());

    server.setQuota(std::nullopt);
    refresh();
    EXPECT_EQ(client->remainingToday(), std::nullopt) << "no actionsRemaining means unknown";

    server.setQuota(7);
    refresh();
    EXPECT_EQ(client->remainingToday(), 7);

    server.script("/v1/quota", Answer::json(401, {{"error", "unknown_install"}}));
    refresh();
    EXPECT_FALSE(client->installID());
    EXPECT_EQ(client->remainingToday(), std::nullopt);
    EXPECT_FALSE(settings->contains(Keys::aiInstallID));
}

TEST_F(AIClientTest, JsonAnswers) {
    auto notRegistered = runJson("/v1/digest");
    ASSERT_FALSE(notRegistered);
    EXPECT_EQ(notRegistered.error().aiError(), AIError::notRegistered());
    EXPECT_FALSE(client->lastError());
    EXPECT_TRUE(server.requests().empty());

    registerOrFail();
    server.script("/v1/digest", Answer::json(200, {{"bullets", {"Wrote the plan"}}}));
    auto object = runJson("/v1/digest", {{"day", "2026-12-16"}});
    ASSERT_TRUE(object) << object.error().description().toStdString();
    EXPECT_EQ((*object)["bullets"][0], "Wrote the plan");
    const auto sent = server.requests("/v1/digest").at(0);
    EXPECT_TRUE(sent.signatureValid) << sent.verdict;
    EXPECT_EQ(sent.body, R"({"day":"2026-12-16"})");

    server.script("/v1/plan", Answer::json(200, Json::array({"a"})));
    auto array = runJson("/v1/plan");
    ASSERT_FALSE(array);
    EXPECT_EQ(array.error().aiError(), AIError::server("The AI service sent something unexpected."));
    EXPECT_FALSE(client->lastError()) << "a 200 answer is no failure of the service";

    server.script("/v1/plan", Answer::text(200, "{not json"));
    auto broken = runJson("/v1/plan");
    ASSERT_FALSE(broken);
    EXPECT_FALSE(broken.error().aiError());
    EXPECT_EQ(broken.error().description(),
              "The answer couldn't be read because it isn't in the correct format.");

    server.script("/v1/extract", Answer::json(500, {{"message", "The model is overloaded."}}));
    auto failed = runJson("/v1/extract");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().aiError(), AIError::server("The model is overloaded."));
    ASSERT_TRUE(client->lastError());
    EXPECT_TRUE(client->lastError()->endsWith(" /v1/extract: The model is overloaded."))
        << *client->lastError();

    auto unwritable = runJson("/v1/extract", {{"text", std::string("\xFF\xFE")}});
    ASSERT_FALSE(unwritable);
    EXPECT_EQ(unwritable.error().description(), "The request couldn't be written as JSON.");
}

TEST_F(AIClientTest, ContextGoneDropsTheAnswerButNotItsEffects) {
    registerOrFail();
    server.script("/v1/digest", Answer::json(401, {{"error", "unknown_install"}}));
    bool called = false;
    {
        QObject context;
        client->json("/v1/digest", {}, &context, [&](auto) { called = true; });
    }
    EXPECT_TRUE(waitFor([&] { return !client->installID().has_value(); }));
    QTest::qWait(50);
    EXPECT_FALSE(called);
}

TEST_F(AIClientTest, BaseURLFallsBackToTheBuiltInRoot) {
    const QUrl builtIn = AIClient::builtInBaseURL();
    EXPECT_EQ(builtIn.scheme(), "https");
    EXPECT_TRUE(builtIn.path().isEmpty());
    for (const char* text : {"", "not a url", "ftp://example.org/ai", "http://", "file:///tmp/ai"}) {
        settings->set(Keys::aiBaseURL, text);
        EXPECT_EQ(client->baseURL(), builtIn) << text;
    }
    settings->set(SettingKey<qint64>{"aiBaseURL"}, 5);
    EXPECT_EQ(client->baseURL(), builtIn);
    settings->remove(Keys::aiBaseURL);
    EXPECT_EQ(client->baseURL(), builtIn);
    settings->set(Keys::aiBaseURL, "http://127.0.0.1:8080/api");
    EXPECT_EQ(client->baseURL(), QUrl("http://127.0.0.1:8080/api"));
}

TEST(AIClientLocale, LanguageAndTwoLetterRegion) {
    const QLocale saved;
    auto localeFor = [](const char* name) {
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
        return AIClient::locale();
    };
    EXPECT_EQ(localeFor("pt_BR"), "pt-BR");
    EXPECT_EQ(localeFor("en_GB"), "en-GB");
    EXPECT_EQ(localeFor("es_419"), "es");
    EXPECT_EQ(localeFor("de"), "de-DE");
    EXPECT_EQ(localeFor("C"), "en");
    QLocale::setDefault(saved);
}

namespace {
class AIClientBelowAPath : public AIClientFixture {
protected:
    AIClientBelowAPath() : AIClientFixture("/api") {}
};
} // namespace

TEST_F(AIClientBelowAPath, RequestsGoBelowThePathButSignOnlyTheRequestPath) {
    registerOrFail();
    server.script("/v1/chat", Answer::events({delta("ok"), doneEvent()}));
    const StreamOutcome out = runStream("/v1/chat");
    EXPECT_TRUE(out.finished);
    const auto chat = server.requests("/v1/chat").at(0);
    EXPECT_EQ(chat.path, "/api/v1/chat");
    EXPECT_TRUE(chat.signatureValid) << chat.verdict;
    EXPECT_EQ(server.requests("/v1/register").at(0).path, "/api/v1/register");
}

TEST_F(AIClientTest, RequestLogHasOneLinePerStreamOrJsonRequest) {
    registerOrFail();
    ASSERT_FALSE(std::filesystem::exists(logFile.parent_path() / "ai-requests.jsonl"));
    server.script("/v1/write", Answer::events({delta("x"), doneEvent()}));
    runStream("/v1/write", {{"mode", "rewrite"}, {"text", "Grüße"}});
    server.script("/v1/digest", Answer::json(200, Json::object()));
    runJson("/v1/digest", {{"day", "2026-12-16"}});
    runStream("/v1/edit"); // unscripted: 404, still logged

    EXPECT_EQ(files::permissions(logFile), 0600u);
    EXPECT_EQ(files::permissions(logFile.parent_path()), 0700u);
    const std::string content = readFile(logFile);
    std::vector<Json> lines;
    for (std::size_t start = 0, feed; (feed = content.find('\n', start)) != std::string::npos;
         start = feed + 1)
        lines.push_back(Json::parse(content.substr(start, feed - start)));
    ASSERT_EQ(lines.size(), 3u) << content;
    EXPECT_EQ(lines[0]["endpoint"], "/v1/write");
    EXPECT_EQ(lines[0]["body"], (Json{{"mode", "rewrite"}, {"text", "Grüße"}}));
    EXPECT_EQ(lines[1]["endpoint"], "/v1/digest");
    EXPECT_EQ(lines[2]["endpoint"], "/v1/edit");
    EXPECT_EQ(lines[0]["at"].get<std::string>().size(), 20u);
}

TEST_F(AIClientTest, TheInstallKeyNeverLeaves) {
    registerOrFail();
    server.script("/v1/chat", Answer::events({delta("fine"), doneEvent()}));
    runStream("/v1/chat", {{"text", "hello"}});
    server.script("/v1/chat", Answer::json(400, {{"error", "bad"}}));
    runStream("/v1/chat");
    server.script("/v1/plan", Answer::json(200, Json::object()));
    runJson("/v1/plan");

    const auto key = keys.item("installKey");
    ASSERT_TRUE(key);
    const std::string raw = key->toStdString();
    char hex[65];
    sodium_bin2hex(hex, sizeof hex, reinterpret_cast<const unsigned char*>(raw.data()), raw.size());
    const std::vector<std::string> forms = {raw, text::base64Encode(raw), hex,
                                            key->toHex().toUpper().toStdString()};

    std::vector<std::string> places = {readFile(logFile), client->lastError()->toStdString()};
    for (const auto& request : server.requests()) {
        std::string all = request.body;
        for (const auto& [name, value] : request.headers)
            all += name + ": " + value + "\n";
        places.push_back(all);
    }
    for (const auto& place : places)
        for (const auto& form : forms)
            EXPECT_EQ(place.find(form), std::string::npos) << "the install key leaked";
}
