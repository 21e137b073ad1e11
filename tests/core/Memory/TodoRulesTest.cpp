#include "KivroCore/Memory/Knowledge/TodoRules.h"

#include <gtest/gtest.h>

using namespace kivro;
using Status = MemoryTodo::Status;

namespace {

TimePoint at(double unixSeconds) {
    return dates::fromUnixSeconds(unixSeconds);
}

constexpr double kNow = 1'800'000'000;
constexpr double kDay = 86'400;

MemoryTodo todo(const std::string& title, std::vector<std::string> people = {}, double firstSeen = kNow) {
    return MemoryTodo(title, "", Status::suggested, 0.9, "Slack", "general", std::nullopt, std::nullopt,
                      std::move(people), at(firstSeen), std::nullopt, std::nullopt);
}

MemoryTodo withSignal(const std::string& type, const std::string& pattern) {
    MemoryTodo out = todo("Ship it");
    out.doneSignal = MemoryTodo::DoneSignal{type, pattern};
    return out;
}

TodoObservation seen(const std::string& text, bool fromMe = false,
                     std::optional<std::string> chat = std::nullopt,
                     std::optional<std::string> domain = std::nullopt) {
    std::string kind = chat ? "message" : "text";
    return TodoObservation{text, std::move(domain), std::move(chat), fromMe, kind};
}

TEST(TodoRules, ExtractionConstructorSetsTheDerivedFields) {
    MemoryTodo made =
        MemoryTodo("Send the invoice to Ana", "asked", Status::maybe, 0.6, "Slack", "general", "Ana Lopez",
                   std::nullopt, {"Ana"}, at(kNow), at(kNow + kDay), MemoryTodo::DoneSignal{"reply_to", ""});
    EXPECT_EQ(made.id, 0);
    EXPECT_EQ(made.lastEvidence, made.firstSeen);
    EXPECT_EQ(made.dedupeKey, "send invoice ana ana");
    EXPECT_FALSE(made.resolvedAt || made.resolvedBy || made.snoozedUntil || made.dismissReason ||
                 made.previousStatus);
    nlohmann::json json = made;
    EXPECT_EQ(json.get<MemoryTodo>(), made) << "the strict codec reads what it writes";
}

TEST(TodoRules, WordsAndDedupeKeys) {
    EXPECT_EQ(TodoRules::words("Re: Q3 board-deck for ACME!!"),
              (std::vector<std::string>{"board", "deck", "acme"}));
    EXPECT_EQ(TodoRules::words("Café café über"), (std::vector<std::string>{"café", "café", "über"}));
    EXPECT_EQ(TodoRules::stopWords().size(), 25u);

    struct Case {
        std::string title;
        std::vector<std::string> people;
        std::string key;
    };
    const Case cases[] = {
        {"Send the invoice to Ana", {"Ana"}, "send invoice ana ana"},
        {"Send the invoice to Ana", {"zoe", "Ana"}, "send invoice ana ana zoe"},
        {"one two three four five six seven eight", {}, "one two three four five six"},
        {"Alpha bravo charlie delta echo foxtrot golf",
         {"Mary Jane"},
         "alpha bravo charlie delta echo foxtrot mary jane"},
        {"Do it", {}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TodoRules::dedupeKey(c.title, c.people), c.key) << c.title;
}

TEST(TodoRules, InitialStatusThresholds) {
    struct Case {
        double confidence;
        TodoSensitivity sensitivity;
        std::optional<Status> status;
    };
    const Case cases[] = {
        {0.88, TodoSensitivity::conservative, Status::suggested},
        {0.87, TodoSensitivity::conservative, Status::maybe},
        {0.58, TodoSensitivity::conservative, Status::maybe},
        {0.5799, TodoSensitivity::conservative, std::nullopt},
        {0.8, TodoSensitivity::balanced, Status::suggested},
        {0.55, TodoSensitivity::balanced, Status::maybe},
        {0.5, TodoSensitivity::balanced, Status::maybe},
        {0.45, TodoSensitivity::balanced, std::nullopt},
        {0.7, TodoSensitivity::eager, Status::maybe},
        {0.71, TodoSensitivity::eager, Status::suggested},
        {0.4, TodoSensitivity::eager, Status::maybe},
        {0.39, TodoSensitivity::eager, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TodoRules::initialStatus(c.confidence, c.sensitivity), c.status)
            << c.confidence << " " << toString(c.sensitivity);
    EXPECT_EQ(todoSensitivityFromString("eager"), TodoSensitivity::eager);
    EXPECT_FALSE(todoSensitivityFromString("Eager"));
}

TEST(TodoRules, Duplicates) {
    const double yearLater = kNow + 365 * kDay;
    EXPECT_TRUE(TodoRules::isDuplicate(todo("Send the invoice to Ana", {"Ana"}, yearLater),
                                       todo("send invoice ana", {"ana"})))
        << "equal keys, a year apart";

    MemoryTodo deck = todo("Send the deck");
    MemoryTodo budget = todo("Send the budget deck today");
    MemoryTodo mine = todo("Send deck to Ana", {}, kNow + kDay);
    EXPECT_TRUE(TodoRules::isDuplicate(mine, deck)) << "overlap 2/3";
    EXPECT_FALSE(TodoRules::isDuplicate(mine, budget)) << "overlap 2/5 alone";

    struct Link {
        const char* what;
        void (*apply)(MemoryTodo& mine, MemoryTodo& theirs);
        bool duplicate;
    };
    const Link links[] = {
        {"shared person",
         [](MemoryTodo& a, MemoryTodo& b) {
             a.people = {"ANA"};
             b.people = {"ana"};
         },
         true},
        {"same domain", [](MemoryTodo& a, MemoryTodo& b) { a.domain = b.domain = "acme.com"; }, true},
        {"same chat", [](MemoryTodo& a, MemoryTodo& b) { a.chat = b.chat = "Team"; }, true},
        {"other chats",
         [](MemoryTodo& a, MemoryTodo& b) {
             a.chat = "Team";
             b.chat = "Family";
         },
         false},
        {"a week apart",
         [](MemoryTodo& a, MemoryTodo& b) {
             a.chat = b.chat = "Team";
             a.firstSeen = b.lastEvidence + std::chrono::duration<double>(7 * kDay);
         },
         false},
    };
    for (const Link& link : links) {
        MemoryTodo a = mine;
        MemoryTodo b = budget;
        link.apply(a, b);
        EXPECT_EQ(TodoRules::isDuplicate(a, b), link.duplicate) << link.what;
    }

    EXPECT_TRUE(TodoRules::isDuplicate(todo("Do it"), todo("Go on"))) << "both keys empty";
    MemoryTodo short1 = todo("Do it", {"Ana"});
    MemoryTodo short2 = todo("Do it", {"Bo"});
    short1.chat = short2.chat = "Team";
    EXPECT_FALSE(TodoRules::isDuplicate(short1, short2)) << "no words, no overlap test";
}

TEST(TodoRules, Staleness) {
    const TimePoint now = at(kNow);
    struct Case {
        const char* what;
        Status status;
        double evidenceAge;
        std::optional<double> dueIn;
        bool stale;
    };
    const Case cases[] = {
        {"exactly 7 days", Status::confirmed, 7 * kDay, std::nullopt, false},
        {"7 days and 1 s", Status::confirmed, 7 * kDay + 1, std::nullopt, true},
        {"due passed yesterday", Status::confirmed, 7 * kDay + 1, -kDay, true},
        {"due now", Status::maybe, 8 * kDay, 0, true},
        {"due tomorrow", Status::confirmed, 7 * kDay + 1, kDay, false},
        {"snoozed", Status::snoozed, 30 * kDay, std::nullopt, false},
        {"done", Status::done, 30 * kDay, std::nullopt, false},
    };
    for (const Case& c : cases) {
        MemoryTodo t = todo("Send the deck");
        t.status = c.status;
        t.lastEvidence = at(kNow - c.evidenceAge);
        if (c.dueIn)
            t.due = at(kNow + *c.dueIn);
        EXPECT_EQ(TodoRules::isStale(t, now, Calendar("UTC")), c.stale) << c.what;
    }
}

TEST(TodoRules, ADueDateWithoutATimeIsDueFromItsStartInTheUsersZone) {
    // Due "2026-01-09" (a Friday, kept as its midnight UTC), last seen over a week before.
    const TimePoint friday = at(1767916800);
    MemoryTodo t = todo("Send the deck");
    t.status = Status::confirmed;
    t.due = friday;
    t.lastEvidence = at(1767916800 - 10 * kDay);
    struct Case {
        const char* zone;
        int day, hour; // the user's wall clock in January 2026
        bool stale;
    };
    const Case cases[] = {
        {"America/Los_Angeles", 8, 17, false}, // Thursday evening, already Friday in UTC
        {"America/Los_Angeles", 9, 0, true},
        {"Pacific/Auckland", 8, 23, false},
        {"Pacific/Auckland", 9, 1, true}, // Friday, still Thursday in UTC
    };
    for (const Case& c : cases) {
        const Calendar calendar(c.zone);
        EXPECT_EQ(TodoRules::isStale(t, *calendar.date(2026, 1, c.day, c.hour), calendar), c.stale)
            << c.zone << " " << c.day << " " << c.hour;
    }

    // In Auckland Friday begins 13 hours before its midnight UTC: before a Friday 09:00 deadline.
    const Calendar auckland("Pacific/Auckland");
    MemoryTodo morning = todo("Call the bank");
    morning.due = *auckland.date(2026, 1, 9, 9);
    std::vector<std::string> titles;
    for (const MemoryTodo& sorted : TodoRules::sorted({morning, t}, auckland))
        titles.push_back(sorted.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"Send the deck", "Call the bank"}));
}

TEST(TodoRules, DisplayOrder) {
    auto make = [](const char* title, Status status, double confidence, std::optional<double> due) {
        MemoryTodo t = todo(title);
        t.status = status;
        t.confidence = confidence;
        if (due)
            t.due = at(*due);
        return t;
    };
    std::vector<MemoryTodo> list = {
        make("plain", Status::suggested, 0.9, std::nullopt),
        make("confirmed", Status::confirmed, 0.5, std::nullopt),
        make("due later", Status::suggested, 0.5, kNow + 100),
        make("due sooner", Status::suggested, 0.5, kNow),
        make("tie a", Status::suggested, 0.7, std::nullopt),
        make("tie b", Status::suggested, 0.7, std::nullopt),
    };
    std::vector<std::string> titles;
    for (const MemoryTodo& t : TodoRules::sorted(list, Calendar("UTC")))
        titles.push_back(t.title);
    EXPECT_EQ(titles,
              (std::vector<std::string>{"due sooner", "due later", "confirmed", "plain", "tie a", "tie b"}));
}

TEST(TodoRules, DoneSignals) {
    struct Case {
        const char* what;
        MemoryTodo todo;
        TodoObservation observation;
        bool resolves;
    };
    MemoryTodo shipped = withSignal("page_contains", "order shipped | tracking number");
    MemoryTodo shippedHere = shipped;
    shippedHere.domain = "shop.example";
    MemoryTodo reply = withSignal("reply_to", "");
    reply.people = {"ana"};
    reply.chat = "Team";
    MemoryTodo shortPattern = withSignal("page_contains", "ok|no");
    MemoryTodo sentAnywhere = withSignal("message_sent", "ok|no");
    MemoryTodo sentInChat = sentAnywhere;
    sentInChat.chat = "Team";
    MemoryTodo contract = withSignal("file_sent", "contract");
    contract.chat = "Legal";
    MemoryTodo noneSignal = withSignal("none", "shipped");
    MemoryTodo unknown = withSignal("page_visited", "shipped");
    MemoryTodo closed = shipped;
    closed.status = Status::done;
    MemoryTodo stale = shipped;
    stale.status = Status::stale;
    MemoryTodo snoozed = shipped;
    snoozed.status = Status::snoozed;
    MemoryTodo noSignal = todo("Ship it");

    const Case cases[] = {
        {"page_contains, any domain", shipped, seen("Your ORDER SHIPPED today", false, {}, "x.org"), true},
        {"page_contains, second alternative", shipped, seen("Tracking Number: 1Z"), true},
        {"page_contains, no match", shipped, seen("Your order is pending"), false},
        {"page_contains, its domain", shippedHere, seen("order shipped", false, {}, "shop.example"), true},
        {"page_contains, another domain", shippedHere, seen("order shipped", false, {}, "x.org"), false},
        {"page_contains, no domain seen", shippedHere, seen("order shipped"), false},
        {"page_contains without alternatives", shortPattern, seen("ok no"), false},
        {"reply_to, chat holds a person", reply, seen("sure", true, "Ana Lopez"), true},
        {"reply_to, its own chat", reply, seen("sure", true, "Team"), true},
        {"reply_to, not from me", reply, seen("sure", false, "Ana Lopez"), false},
        {"reply_to, another chat", reply, seen("sure", true, "Bo"), false},
        {"reply_to, not a message", reply, TodoObservation{"sure", {}, "Ana Lopez", true, "text"}, false},
        {"message_sent, no alternatives, anywhere", sentAnywhere, seen("hello", true, "Bo"), true},
        {"message_sent, no alternatives, not mine", sentAnywhere, seen("hello", false, "Bo"), false},
        {"message_sent, in its chat", sentInChat, seen("hello", true, "Team"), true},
        {"message_sent, other chat", sentInChat, seen("hello", true, "Bo"), false},
        {"file_sent, pattern, any chat", contract, seen("here is contract_v2.PDF", true, "Bo"), true},
        {"file_sent, no pattern, own chat", contract, seen("see report.docx", true, "Legal"), true},
        {"file_sent, no pattern, other chat", contract, seen("see report.docx", true, "Bo"), false},
        {"file_sent, no file", contract, seen("the contract is ready", true, "Legal"), false},
        {"file_sent, file word inside a word", contract, seen("contract.pdfx", true, "Legal"), false},
        {"file_sent, not mine", contract, seen("contract.pdf", false, "Legal"), false},
        {"type none", noneSignal, seen("shipped"), false},
        {"unknown type", unknown, seen("shipped"), false},
        {"done", closed, seen("order shipped"), false},
        {"stale", stale, seen("order shipped"), false},
        {"snoozed is open", snoozed, seen("order shipped"), true},
        {"no signal", noSignal, seen("order shipped"), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TodoRules::resolves(c.todo, c.observation), c.resolves) << c.what;
}

TEST(TodoRules, FirstResolutionsTakeTheOldestMatchPerTodo) {
    MemoryTodo a = withSignal("page_contains", "alpha");
    MemoryTodo b = withSignal("page_contains", "beta|gamma");
    MemoryTodo c = withSignal("page_contains", "delta");
    std::vector<MemoryTodo> todos = {a, b, c};
    std::vector<TodoObservation> seenTexts = {seen("GAMMA ray"), seen("alpha and beta"), seen("alpha")};
    auto found = TodoRules::firstResolutions(todos, seenTexts);
    EXPECT_EQ(found, (std::vector<std::optional<std::size_t>>{1, 0, std::nullopt}));
}

} // namespace
