#include "Kivro/Memory/TodoCenter.h"
#include "Kivro/Base/HUDModel.h"
#include "Kivro/Base/SettingKeys.h"
#include "Kivro/Pet/PetModel.h"

#include "KivroCore/Memory/Knowledge/EntityInboxItem.h"

#include "AIClientFixture.h"

#include <QSignalSpy>

#include <set>

using namespace kivro;
using namespace kivro::test;
using Json = nlohmann::json;
using Answer = FakeAIServer::Answer;
using Status = MemoryTodo::Status;

namespace {

// 2026-01-05 10:30 in Berlin (09:30 UTC), a Monday.
constexpr double kNow = 1767605400;
constexpr double kHour = 3600;
constexpr double kDay = 86400;

TimePoint at(double unixSeconds) {
    return dates::fromUnixSeconds(unixSeconds);
}

class TodoCenterTest : public AIClientFixture {
protected:
    void SetUp() override {
        AIClientFixture::SetUp();
        store = std::make_shared<MemoryStore>(makeTempDir("todos") / "memory.sqlite", false);
        TodoCenter::Environment environment;
        environment.store = [this] { return memoryOn ? store : nullptr; };
        environment.isCapturing = [this] { return capturing; };
        environment.now = [this] { return at(clock); };
        environment.calendar = [] { return Calendar("Europe/Berlin"); };
        environment.hud = &notch;
        center = std::make_unique<TodoCenter>(*settings, *client, std::move(environment));
    }

    void TearDown() override {
        center.reset();
        notch.hideNow();
    }

    std::int64_t segment(const std::string& app = "Slack", std::optional<std::string> chat = "Ana Lopez",
                         const std::string& bundle = "com.tinyspeck.slackmacgap",
                         std::optional<std::string> url = std::nullopt) {
        return store->capture().beginSegment(bundle, app, app + " window", url, chat, at(kNow - kDay));
    }

    std::int64_t chunk(std::int64_t segmentID, double ts, const std::string& text, bool fromMe = false) {
        StoreCapture::NewChunk c{at(ts), "message", std::nullopt, fromMe, text};
        store->capture().addChunks(segmentID, std::span<const StoreCapture::NewChunk>(&c, 1));
        return store->scalarInt("SELECT max(id) FROM chunks");
    }

    // One extraction run to its end.
    void runExtraction() {
        center->extract();
        ASSERT_TRUE(waitFor([&] { return !center->extracting(); }));
    }

    std::vector<Json> sentBodies() {
        std::vector<Json> out;
        for (const auto& request : server.requests("/v1/extract"))
            out.push_back(Json::parse(request.body));
        return out;
    }

    static std::vector<std::string> refsOf(const Json& body) {
        std::vector<std::string> out;
        for (const Json& item : body["batch"])
            out.push_back(item["ref"]);
        return out;
    }

    MemoryTodo stored(const std::string& title, Status status, double lastEvidence = kNow) {
        MemoryTodo todo(title, "", status, 0.9, "Slack", "Slack window", "Ana Lopez", std::nullopt, {"Ana"},
                        at(lastEvidence), std::nullopt, std::nullopt);
        todo.id = store->knowledge().insertTodo(todo, {});
        return todo;
    }

    static Json replyTodo(const std::string& title, std::int64_t source, double confidence) {
        return {{"title", title}, {"source_ref", "c" + std::to_string(source)}, {"confidence", confidence}};
    }

    HUDModel notch;
    std::shared_ptr<MemoryStore> store;
    std::unique_ptr<TodoCenter> center;
    double clock = kNow;
    bool memoryOn = true;
    bool capturing = true;
};

TEST_F(TodoCenterTest, TheBatchHoldsTheNewestCandidatesOldestFirstWithinItsLimits) {
    registerOrFail();
    center->setKnownNames([] {
        return TodoCenter::KnownNames{{"people", {"Ana Lopez"}}, {"projects", {"Atlas"}}};
    });
    int passes = 0;
    center->setKnowledgePass([&] { ++passes; });
    const auto chat = segment();
    std::vector<std::int64_t> ids;
    for (int i = 0; i < 120; ++i)
        ids.push_back(chunk(chat, kNow - 3600 + i, "note " + std::to_string(i)));
    server.script("/v1/extract", Answer::json(200, Json::object()));
    runExtraction();

    auto bodies = sentBodies();
    ASSERT_EQ(bodies.size(), 1u);
    std::vector<std::string> expected;
    for (std::size_t i = 10; i < ids.size(); ++i)
        expected.push_back("c" + std::to_string(ids[i]));
    EXPECT_EQ(refsOf(bodies[0]), expected) << "the 110 newest, oldest first";
    EXPECT_EQ(bodies[0]["now"], "2026-01-05T10:30:00+01:00");
    EXPECT_EQ(bodies[0]["timezone"], "Europe/Berlin");
    EXPECT_EQ(bodies[0]["locale"], AIClient::locale().toStdString());
    EXPECT_EQ(bodies[0]["known"], (Json{{"people", {"Ana Lopez"}}, {"projects", {"Atlas"}}}));
    const Json& first = bodies[0]["batch"][0];
    EXPECT_EQ(first["kind"], "message");
    EXPECT_EQ(first["chat"], "Ana Lopez");
    EXPECT_EQ(first["app"], "Slack");
    EXPECT_EQ(first["fromMe"], false);
    EXPECT_EQ(first["time"], "2026-01-05T09:30:10+01:00");
    EXPECT_FALSE(first.contains("url_domain"));
    EXPECT_EQ(passes, 1);
    EXPECT_EQ(store->cursor("extractWatermark"), (ChunkCursor{at(kNow - 3600 + 119), ids.back()}));
    EXPECT_EQ(settings->value(Keys::extractLastRun), at(kNow));
    EXPECT_EQ(settings->value(Keys::extractCounts), (Json{{"2026-1-5", 1}}));

    // Long texts: four count 1200 each, the fifth would pass 5800.
    const auto mail = segment("Thunderbird", std::nullopt, "org.mozilla.thunderbird");
    std::vector<std::int64_t> long_;
    for (int i = 0; i < 5; ++i)
        long_.push_back(chunk(mail, kNow - 60 + i, std::string(1500, char('a' + i))));
    server.script("/v1/extract", Answer::json(200, Json::object()));
    clock += 10;
    runExtraction();
    bodies = sentBodies();
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_EQ(refsOf(bodies[1]),
              (std::vector<std::string>{"c" + std::to_string(long_[1]), "c" + std::to_string(long_[2]),
                                        "c" + std::to_string(long_[3]), "c" + std::to_string(long_[4])}));
    EXPECT_EQ(bodies[1]["batch"][0]["text"].get<std::string>().size(), 1200u);
    EXPECT_EQ(bodies[1]["batch"][0]["kind"], "mail");
    EXPECT_EQ(store->cursor("extractWatermark")->id, long_.back());
}

TEST_F(TodoCenterTest, WithoutAWatermarkTheFirstRunLooksBackSixHours) {
    registerOrFail();
    const auto chat = segment();
    chunk(chat, kNow - 6 * kHour - 1, "too old");
    const auto recent = chunk(chat, kNow - 6 * kHour + 1, "recent");
    server.script("/v1/extract", Answer::json(200, Json::object()));
    runExtraction();
    auto bodies = sentBodies();
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(refsOf(bodies[0]), (std::vector<std::string>{"c" + std::to_string(recent)}));
}

TEST_F(TodoCenterTest, NothingWorthSendingMovesTheWatermarkWithoutARequest) {
    registerOrFail();
    const auto code = segment("Code", std::nullopt, "com.microsoft.VSCode");
    chunk(code, kNow - 100, "int main() {}");
    const auto last = chunk(code, kNow - 50, "fixme: later");
    runExtraction();
    EXPECT_TRUE(server.requests("/v1/extract").empty());
    EXPECT_EQ(store->cursor("extractWatermark"), (ChunkCursor{at(kNow - 50), last}));
    EXPECT_FALSE(settings->contains(Keys::extractLastRun));
    EXPECT_FALSE(settings->contains(Keys::extractCounts));
}

TEST_F(TodoCenterTest, AFailedRequestKeepsTheWatermarkAndIsNotCounted) {
    registerOrFail();
    const auto chat = segment();
    const auto id = chunk(chat, kNow - 100, "Can you send the deck?");
    for (Answer failure : {Answer::json(500, {{"message", "The model is overloaded."}}),
                           Answer::json(200, Json::array({1, 2}))}) {
        server.script("/v1/extract", failure);
        runExtraction();
        EXPECT_FALSE(store->cursor("extractWatermark"));
        EXPECT_EQ(settings->value(Keys::extractLastRun), at(clock));
        EXPECT_FALSE(settings->contains(Keys::extractCounts));
        clock += 1800;
    }
    server.script("/v1/extract", Answer::json(200, Json::object()));
    runExtraction();
    auto bodies = sentBodies();
    ASSERT_EQ(bodies.size(), 3u);
    for (const Json& body : bodies)
        EXPECT_EQ(refsOf(body), (std::vector<std::string>{"c" + std::to_string(id)}))
            << "the same chunk again";
    EXPECT_EQ(store->cursor("extractWatermark")->id, id);
}

TEST_F(TodoCenterTest, TheReplyBecomesToDosEvidenceAndOneInboxItem) {
    registerOrFail();
    settings->set(Keys::todoNeverApps, Json::array({"Signal"}));
    const MemoryTodo dismissed = [&] {
        MemoryTodo t = stored("Book the venue for the offsite", Status::dismissed);
        return t;
    }();
    const MemoryTodo maybe = stored("Review the budget draft", Status::maybe, kNow - 2 * kHour);
    const auto chat = segment();
    const auto quiet = segment("Signal", "Bo", "org.signal.Signal");
    std::vector<std::int64_t> ids;
    for (int i = 0; i < 6; ++i)
        ids.push_back(chunk(chat, kNow - 600 + i, "message " + std::to_string(i)));
    const auto fromSignal = chunk(quiet, kNow - 500, "please call");

    Json todos = Json::array({
        replyTodo("Send the invoice to Ana", ids[0], 0.9),
        replyTodo("Call the bank about fees", ids[1], 0.85),
        replyTodo("Renew the passport soon", ids[2], 0.95),
        replyTodo("Water the office plants", ids[3], 0.55),
        replyTodo("Maybe order more coffee", ids[4], 0.6),
        replyTodo("Dropped for low confidence", ids[4], 0.45),
        replyTodo("Never from Signal", fromSignal, 0.99),
        replyTodo("Book the venue for the offsite", ids[5], 0.9),
        replyTodo("Review the budget draft", ids[5], 0.9),
        replyTodo("Cites a chunk not sent", ids[5] + 1000, 0.9),
        {{"source_ref", "c" + std::to_string(ids[0])}, {"confidence", 0.9}},
        {{"title", "No reference"}, {"confidence", 0.9}},
    });
    todos[0]["due"] = "2026-01-09";
    todos[0]["people"] = {"Ana"};
    todos[0]["done_signal"] = {{"type", "message_sent"}, {"pattern", "invoice"}};
    todos[0]["reason"] = "Ana asked";
    todos[1]["due"] = "2026-01-09T17:00:00Z";
    todos[1]["people"] = Json::array({"Bo", 3});
    todos[1]["done_signal"] = {{"pattern", 7}};
    todos[2]["due"] = "next Friday";
    Json reply = {
        {"todos", todos},
        {"entities", Json::array({{{"name", "Ana Lopez"}, {"type", "person"}, {"evidence_ref", "c1"}}})},
        {"relations", "not an array"},
        {"facts", Json::array({1})}};
    server.script("/v1/extract", Answer::json(200, reply));
    QSignalSpy hud(&notch, &HUDModel::currentChanged);
    runExtraction();

    auto byTitle = [&](const std::string& title) -> std::optional<MemoryTodo> {
        for (const MemoryTodo& t : store->knowledge().todos(MemoryTodo::allStatuses, 100))
            if (t.title == title)
                return t;
        return std::nullopt;
    };
    auto invoice = byTitle("Send the invoice to Ana");
    ASSERT_TRUE(invoice);
    EXPECT_EQ(invoice->status, Status::suggested);
    EXPECT_EQ(invoice->due, at(1767916800)) << "a calendar date is midnight UTC";
    EXPECT_EQ(invoice->people, (std::vector<std::string>{"Ana"}));
    EXPECT_EQ(invoice->doneSignal, (MemoryTodo::DoneSignal{"message_sent", "invoice"}));
    EXPECT_EQ(invoice->reason, "Ana asked");
    EXPECT_EQ(invoice->sourceApp, "Slack");
    EXPECT_EQ(invoice->window, "Slack window");
    EXPECT_EQ(invoice->chat, "Ana Lopez");
    EXPECT_EQ(invoice->firstSeen, at(kNow - 600));
    EXPECT_EQ(invoice->dedupeKey, "send invoice ana ana");
    EXPECT_EQ(store->knowledge().evidence(invoice->id).at(0).chunkID, ids[0]);
    auto bank = byTitle("Call the bank about fees");
    ASSERT_TRUE(bank);
    EXPECT_EQ(bank->due, at(1767978000));
    EXPECT_TRUE(bank->people.empty()) << "people with a non-text entry count as none";
    EXPECT_EQ(bank->doneSignal, (MemoryTodo::DoneSignal{"none", ""}));
    EXPECT_FALSE(byTitle("Renew the passport soon")->due);
    EXPECT_EQ(byTitle("Water the office plants")->status, Status::maybe);
    EXPECT_EQ(byTitle("Maybe order more coffee")->status, Status::maybe);
    for (const char* gone :
         {"Dropped for low confidence", "Never from Signal", "Cites a chunk not sent", "No reference"})
        EXPECT_FALSE(byTitle(gone)) << gone;

    auto venue = store->knowledge().todos(std::vector{Status::dismissed}, 10);
    ASSERT_EQ(venue.size(), 1u) << "a duplicate of a dismissed to-do is not inserted";
    EXPECT_EQ(venue[0].status, Status::dismissed);
    EXPECT_EQ(store->knowledge().evidence(dismissed.id).at(0).chunkID, ids[5]);
    auto promoted = byTitle("Review the budget draft");
    EXPECT_EQ(promoted->id, maybe.id);
    EXPECT_EQ(promoted->status, Status::suggested);
    EXPECT_EQ(promoted->lastEvidence, at(kNow - 600 + 5));

    ASSERT_FALSE(hud.isEmpty());
    ASSERT_TRUE(notch.current());
    EXPECT_EQ(notch.current()->label, "3 new to-dos");
    EXPECT_EQ(notch.current()->symbol, "checklist");

    auto inbox = store->knowledge().takeEntityInbox(10);
    ASSERT_EQ(inbox.size(), 1u);
    Json item = Json::parse(inbox[0].json);
    EXPECT_EQ(inbox[0].json, item.dump()) << "compact";
    EXPECT_EQ(item["relations"], Json::array());
    EXPECT_EQ(item["facts"], Json::array());
    EXPECT_EQ(item["entities"].size(), 1u);
    std::set<std::int64_t> covered;
    for (const auto& [ref, id] : item["refs"].items())
        covered.insert(EntityInboxItem::resolve(item["refs"], ref).value());
    std::set<std::int64_t> sent(ids.begin(), ids.end());
    sent.insert(fromSignal);
    EXPECT_EQ(covered, sent) << "every chunk of the batch";
    EXPECT_EQ(center->open().size(), 3u + 1u);
}

TEST_F(TodoCenterTest, TwoEqualToDosOfOneReplyAreBothKept) {
    registerOrFail();
    const auto id = chunk(segment(), kNow - 60, "send it");
    server.script(
        "/v1/extract",
        Answer::json(
            200, {{"todos", {replyTodo("Send the deck", id, 0.9), replyTodo("Send the deck", id, 0.9)}}}));
    runExtraction();
    EXPECT_EQ(store->knowledge().todos(std::vector{Status::suggested}, 10).size(), 2u);
    EXPECT_EQ(notch.current()->label, "2 new to-dos");
}

TEST_F(TodoCenterTest, AReplyForForgottenChunksStoresNothingAndTheRunKeepsItsStore) {
    registerOrFail();
    const auto kept = segment("Slack", "Team");
    const auto forgotten = segment("Slack", "Private");
    const auto keptID = chunk(kept, kNow - 60, "kept");
    const auto goneID = chunk(forgotten, kNow - 50, "gone");
    Answer slow = Answer::json(
        200,
        {{"todos", {replyTodo("From kept text", keptID, 0.9), replyTodo("From forgotten text", goneID, 0.9)}},
         {"entities", {{{"name", "Zed"}, {"type", "person"}}}}});
    slow.streamed = true;
    slow.chunkDelay = std::chrono::milliseconds(400);
    server.script("/v1/extract", slow);
    center->extract();
    ASSERT_TRUE(center->extracting());
    store->forgetSegment(forgotten);
    memoryOn = false;
    ASSERT_TRUE(waitFor([&] { return !center->extracting(); }));

    std::vector<std::string> titles;
    for (const MemoryTodo& t : store->knowledge().todos(MemoryTodo::allStatuses, 10))
        titles.push_back(t.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"From kept text"}));
    auto inbox = store->knowledge().takeEntityInbox(10);
    ASSERT_EQ(inbox.size(), 1u);
    EXPECT_EQ(Json::parse(inbox[0].json)["refs"], (Json{{"c" + std::to_string(keptID), keptID}}));
    EXPECT_TRUE(center->open().empty()) << "Memory is off now";
}

TEST_F(TodoCenterTest, TheTimerStartsRunsOnlyThroughItsGates) {
    registerOrFail();
    const auto chat = segment();
    auto requests = [&] { return server.requests("/v1/extract").size(); };
    auto tickAndSettle = [&] {
        center->tick();
        QCoreApplication::processEvents();
        ASSERT_TRUE(waitFor([&] { return !center->extracting(); }));
    };
    server.setFallback("/v1/extract", Answer::json(200, Json::object()));

    chunk(chat, clock - 10, "a");
    tickAndSettle();
    EXPECT_EQ(requests(), 1u);

    chunk(chat, clock - 5, "b");
    clock += 1799;
    tickAndSettle();
    EXPECT_EQ(requests(), 1u) << "1800 s must pass";

    capturing = false;
    clock += 1;
    tickAndSettle();
    EXPECT_EQ(requests(), 1u) << "not while capture is off";
    capturing = true;

    settings->set(Keys::extractCounts, {{"2026-1-5", 12}});
    tickAndSettle();
    EXPECT_EQ(requests(), 1u) << "12 runs today";

    clock = 1767653940; // 23:59 in Berlin
    tickAndSettle();
    EXPECT_EQ(requests(), 1u);
    clock += 60; // local midnight
    chunk(chat, clock - 1, "c");
    tickAndSettle();
    EXPECT_EQ(requests(), 2u);
    EXPECT_EQ(settings->value(Keys::extractCounts), (Json{{"2026-1-6", 1}}));

    settings->set(Keys::extractCounts, {{"2026-1-6", "many"}});
    settings->set(SettingKey<QString>{"extractLastRun"}, "yesterday");
    chunk(chat, clock - 1, "d");
    tickAndSettle();
    EXPECT_EQ(requests(), 3u) << "unreadable gate values count as nothing";

    client->turnOff();
    chunk(chat, clock - 1, "e");
    clock += 3600;
    tickAndSettle();
    EXPECT_EQ(requests(), 3u) << "not while AI is off";
}

TEST_F(TodoCenterTest, TicksWakeSnoozedToDosAndAgeForgottenOnes) {
    auto snoozed = [&](std::optional<Status> previous, std::optional<double> until) {
        MemoryTodo t =
            stored("Snoozed " + std::to_string(until.value_or(0)), Status::snoozed, kNow - 30 * kDay);
        t.previousStatus = previous;
        if (until)
            t.snoozedUntil = at(*until);
        store->knowledge().updateTodo(t);
        return t.id;
    };
    const auto wakesConfirmed = snoozed(Status::confirmed, kNow);
    const auto wakesSuggested = snoozed(std::nullopt, kNow - 1);
    const auto sleepsOn = snoozed(Status::confirmed, kNow + 1);
    const auto neverWakes = snoozed(Status::maybe, std::nullopt);
    const auto staleID = stored("Old", Status::confirmed, kNow - 8 * kDay).id;
    MemoryTodo dueLater = stored("Due next week", Status::confirmed, kNow - 8 * kDay);
    dueLater.due = at(kNow + 7 * kDay);
    store->knowledge().updateTodo(dueLater);
    const auto freshID = stored("Fresh", Status::suggested, kNow - 7 * kDay).id;

    center->tick();
    auto statusOf = [&](std::int64_t id) { return center->todo(id).value().status; };
    EXPECT_EQ(statusOf(wakesConfirmed), Status::confirmed);
    EXPECT_FALSE(center->todo(wakesConfirmed)->snoozedUntil);
    EXPECT_EQ(center->todo(wakesConfirmed)->previousStatus, Status::confirmed);
    EXPECT_EQ(statusOf(wakesSuggested), Status::suggested) << "woken, not aged in the same tick";
    EXPECT_EQ(statusOf(sleepsOn), Status::snoozed);
    EXPECT_EQ(statusOf(neverWakes), Status::snoozed);
    EXPECT_EQ(statusOf(staleID), Status::stale);
    EXPECT_EQ(center->todo(staleID)->previousStatus, Status::confirmed);
    EXPECT_EQ(statusOf(dueLater.id), Status::confirmed);
    EXPECT_EQ(statusOf(freshID), Status::suggested) << "exactly 7 days is not stale";
    EXPECT_EQ(center->open().size(), 4u) << "reloaded after the tick";

    center->tick();
    EXPECT_EQ(statusOf(wakesSuggested), Status::stale) << "aged at the next tick";
}

TEST_F(TodoCenterTest, NeverSuggestDismissesTheAppsUnconfirmedToDos) {
    const auto suggested = stored("One", Status::suggested).id;
    const auto maybe = stored("Two", Status::maybe).id;
    const auto confirmed = stored("Three", Status::confirmed).id;
    MemoryTodo other = stored("Four", Status::suggested);
    other.sourceApp = "Mail";
    store->knowledge().updateTodo(other);
    center->reload();
    center->neverSuggest("Slack");
    EXPECT_EQ(center->todo(suggested)->status, Status::dismissed);
    EXPECT_EQ(center->todo(suggested)->dismissReason, "app");
    EXPECT_EQ(center->todo(maybe)->status, Status::dismissed);
    EXPECT_EQ(center->todo(confirmed)->status, Status::confirmed);
    EXPECT_EQ(center->todo(other.id)->status, Status::suggested);
    EXPECT_EQ(settings->value(Keys::todoNeverApps), Json::array({"Slack"}));
    EXPECT_EQ(center->open().size(), 2u);
    EXPECT_TRUE(center->maybe().empty());

    memoryOn = false;
    center->neverSuggest("Mail");
    EXPECT_EQ(settings->value(Keys::todoNeverApps), Json::array({"Mail", "Slack"}));
    EXPECT_TRUE(center->open().empty());
}

class TickOffTest : public TodoCenterTest {
protected:
    MemoryTodo candidate(const std::string& title, const std::string& type, const std::string& pattern,
                         Status status = Status::suggested) {
        MemoryTodo t = stored(title, status);
        t.doneSignal = MemoryTodo::DoneSignal{type, pattern};
        store->knowledge().updateTodo(t);
        return t;
    }
};

TEST_F(TickOffTest, ATickedToDoIsSavedShownAndCelebrated) {
    const MemoryTodo reply = candidate("Reply to Ana about the venue", "reply_to", "");
    MemoryTodo order = candidate("Order the chairs", "page_contains", "order shipped");
    order.confidence = 0.8; // second in display order
    store->knowledge().updateTodo(order);
    const MemoryTodo maybe = candidate("Maybe thing", "page_contains", "order shipped", Status::maybe);
    const MemoryTodo none = candidate("No signal", "none", "order shipped");
    center->reload();
    int celebrated = 0;
    QObject::connect(center.get(), &TodoCenter::petSignal, center.get(), [&](const MascotSignal& signal) {
        celebrated += signal == MascotSignal::celebrate() ? 1 : 0;
    });
    QStringList labels;
    QObject::connect(&notch, &HUDModel::currentChanged, center.get(), [&] {
        // The pet may show news of its own (a seasonal hat).
        if (const auto& hud = notch.current(); hud && hud->symbol == "checkmark.circle.fill")
            labels << hud->label.value_or(QString());
    });

    chunk(segment("Firefox", std::nullopt, "org.mozilla.firefox"), kNow - 200,
          "captured before launch: order shipped");
    center->checkResolution();
    EXPECT_TRUE(center->autoDone().empty()) << "text from before the engine started is never read";

    clock = kNow + 120;
    const auto page = segment("Firefox", std::nullopt, "org.mozilla.firefox");
    const auto shippedAt = kNow + 60;
    const auto shipped = chunk(page, shippedAt, "Your ORDER SHIPPED today");
    chunk(segment(), kNow + 90, "see you there!", true);
    center->checkResolution();

    auto ticked = center->todo(reply.id).value();
    EXPECT_EQ(ticked.status, Status::autoDone);
    EXPECT_EQ(ticked.previousStatus, Status::suggested);
    EXPECT_EQ(ticked.resolvedBy, "auto");
    EXPECT_EQ(ticked.resolvedAt, at(kNow + 90));
    auto shippedTodo = center->todo(order.id).value();
    EXPECT_EQ(shippedTodo.status, Status::autoDone);
    EXPECT_EQ(shippedTodo.resolvedAt, at(shippedAt)) << "the chunk's time, not the call's";
    EXPECT_EQ(shippedTodo.lastEvidence, at(shippedAt));
    EXPECT_EQ(store->knowledge().evidence(order.id).at(0).chunkID, shipped);
    EXPECT_EQ(center->todo(maybe.id)->status, Status::maybe);
    EXPECT_EQ(center->todo(none.id)->status, Status::suggested);
    EXPECT_EQ(center->autoDone().size(), 2u);

    EXPECT_EQ(celebrated, 2);
    EXPECT_EQ(labels, (QStringList{"Done: Reply to Ana a", "Done: Order the chai"}));
}

TEST_F(TickOffTest, AToDoSatisfiedDeepInASameTimeBurstIsTicked) {
    const MemoryTodo order = candidate("Order the chairs", "page_contains", "order 229 shipped");
    center->reload();
    const auto page = segment("Firefox", std::nullopt, "org.mozilla.firefox");
    std::vector<StoreCapture::NewChunk> burst;
    for (int i = 0; i < 250; ++i)
        burst.push_back(
            {at(kNow + 10), "text", std::nullopt, false, "order " + std::to_string(i) + " shipped"});
    store->capture().addChunks(page, burst);

    center->checkResolution();
    EXPECT_EQ(center->todo(order.id)->status, Status::suggested) << "200 read, the 230th not yet";
    center->checkResolution();
    EXPECT_EQ(center->todo(order.id)->status, Status::autoDone);
    EXPECT_EQ(center->resolveWatermark().ts, at(kNow + 10));
    EXPECT_TRUE(center->resolveWatermark().id);
}

TEST_F(TickOffTest, WithoutCandidatesNothingIsReadAndTheTextWaits) {
    const auto page = segment("Firefox", std::nullopt, "org.mozilla.firefox");
    chunk(page, kNow + 10, "order shipped");
    center->checkResolution();
    EXPECT_EQ(center->resolveWatermark(), (ChunkCursor{at(kNow), std::nullopt}));
    const MemoryTodo order = candidate("Order the chairs", "page_contains", "order shipped");
    center->reload();
    center->checkResolution();
    EXPECT_EQ(center->todo(order.id)->status, Status::autoDone);
}

TEST_F(TickOffTest, AFailedWriteShowsNothingAndAddsNoEvidence) {
    const MemoryTodo order = candidate("Order the chairs", "page_contains", "order shipped");
    center->reload();
    store->exec("CREATE TRIGGER refuse_todo_updates BEFORE UPDATE ON todos "
                "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    int petSignals = 0;
    QObject::connect(center.get(), &TodoCenter::petSignal, center.get(), [&] { ++petSignals; });
    QSignalSpy hud(&notch, &HUDModel::currentChanged);
    chunk(segment("Firefox", std::nullopt, "org.mozilla.firefox"), kNow + 10, "order shipped");
    center->checkResolution();
    EXPECT_TRUE(hud.isEmpty());
    EXPECT_EQ(petSignals, 0);
    EXPECT_EQ(center->todo(order.id)->status, Status::suggested);
    EXPECT_TRUE(store->knowledge().evidence(order.id).empty());
    EXPECT_EQ(center->open().size(), 1u);
}

TEST_F(TodoCenterTest, WithMemoryOffTheListsAreEmptyAndNoRunStarts) {
    registerOrFail();
    stored("One", Status::suggested);
    chunk(segment(), kNow - 10, "Can you call?");
    center->start();
    EXPECT_TRUE(center->isStarted());
    EXPECT_EQ(center->open().size(), 1u);
    memoryOn = false;
    center->reload();
    EXPECT_TRUE(center->open().empty());
    center->tick();
    center->extract();
    QCoreApplication::processEvents();
    EXPECT_FALSE(center->extracting());
    EXPECT_TRUE(server.requests("/v1/extract").empty());
}

} // namespace
