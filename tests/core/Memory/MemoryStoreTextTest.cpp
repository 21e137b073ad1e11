#include "StoreFixture.h"

#include <sqlite3.h>

#include <chrono>
#include <map>
#include <random>
#include <thread>

using namespace kivro;
using namespace kivro::test;
namespace fs = std::filesystem;

// ---- the full-text query ----

struct QueryCase {
    const char* name;
    std::string text;
    std::string query;
};

void PrintTo(const QueryCase& c, std::ostream* os) {
    *os << c.name;
}

class FtsQuery : public ::testing::TestWithParam<QueryCase> {};

TEST_P(FtsQuery, KeepsOnlyWordsAsQuotedPrefixTerms) {
    EXPECT_EQ(StoreRecall::ftsQuery(GetParam().text), GetParam().query);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, FtsQuery,
    ::testing::Values(
        QueryCase{"words_and_punctuation", "Send the Q4-plan, by 3pm ok?",
                  R"("send"* "the"* "q4"* "plan"* "by"* "3pm"* "ok"*)"},
        QueryCase{"single_letters_only", "a b c , . !", ""}, QueryCase{"empty", "", ""},
        QueryCase{"apostrophe_keeps_long_parts", "don't worry", R"("don"* "worry"*)"},
        QueryCase{"first_eight_of_ten", "one two three four five six seven eight nine ten",
                  R"("one"* "two"* "three"* "four"* "five"* "six"* "seven"* "eight"*)"},
        QueryCase{"operators_are_words", "NEAR(a b) OR NOT x AND y*", R"("near"* "or"* "not"* "and"*)"},
        QueryCase{"quotes_and_column_filter", "\"text\":secret\"\" {sender}:x^",
                  R"("text"* "secret"* "sender"*)"},
        QueryCase{"accents_and_scripts", "José Müller 日本語", R"("josé"* "müller"* "日本語"*)"},
        QueryCase{"invalid_utf8",
                  std::string("ab\xff\xfe"
                              "cd \xc3"),
                  R"("ab"* "cd"*)"}));

class MemoryStoreText : public StoreTest {};

TEST_F(MemoryStoreText, OddSearchTextNeverThrowsNorChangesTheQuery) {
    auto seg = segment();
    chunk(seg, 1'700'000'000, "plain words about a secret plan", "Odile");
    std::vector<std::string> odd = {"",
                                    "   ",
                                    "!!!",
                                    "\"",
                                    "\"\"*",
                                    "*",
                                    "sender:odile",
                                    "text : plan",
                                    "plan OR secret",
                                    "NEAR(plan secret, 2)",
                                    "^plan",
                                    "plan -secret",
                                    "(((",
                                    std::string("\xff\xfe\xfd"),
                                    std::string("pl\xc3"
                                                "an"),
                                    std::string(10'000, 'x'),
                                    std::string(10'000, '"'),
                                    "\u0300\u0301\u0302 \u0300",
                                    "x\u200dy \u00bd\u00bd"};
    std::mt19937 rng(7);
    for (int i = 0; i < 200; ++i) {
        std::string random;
        for (int j = 0; j < 40; ++j)
            random += static_cast<char>(rng() % 256);
        odd.push_back(random);
    }
    for (const std::string& text : odd) {
        EXPECT_NO_THROW(store->recall().search(text, 20)) << text.substr(0, 40);
        EXPECT_NO_THROW(store->recall().filteredSearch(text, text, text, std::nullopt, std::nullopt, 20));
    }
    // An operator typed as a word is only a word: "OR" must occur, so nothing matches.
    EXPECT_TRUE(store->recall().search("plan OR secret", 20).empty());
    EXPECT_EQ(store->recall().search("odile:plan", 20).size(),
              1u); // two words, one in each column; no column filter
}

TEST_F(MemoryStoreText, FindsWordsWithoutDiacriticsPrefixesAndSenders) {
    auto seg = segment("WhatsApp", "Family", "Family");
    auto jose = chunk(seg, 1'700'000'000, "José García-López sent the report", "María");
    auto plain = chunk(seg, 1'700'000'010, "Jose Garcia will call", "Odile");
    auto ids = [](const std::vector<MemoryHit>& hits) {
        std::set<std::int64_t> out;
        for (const auto& hit : hits)
            out.insert(hit.chunkID);
        return out;
    };
    EXPECT_EQ(ids(store->recall().search("jose garcia", 10)), (std::set<std::int64_t>{jose, plain}));
    EXPECT_EQ(ids(store->recall().search("José García", 10)), (std::set<std::int64_t>{jose, plain}));
    EXPECT_EQ(ids(store->recall().search("rep", 10)), std::set<std::int64_t>{jose});
    auto bySender = store->recall().search("maria", 10);
    ASSERT_EQ(bySender.size(), 1u);
    EXPECT_EQ(bySender[0].chunkID, jose);
    EXPECT_EQ(bySender[0].snippet, "José García-López sent the report"); // from the text column
    EXPECT_EQ(bySender[0].app, "WhatsApp");
    EXPECT_EQ(bySender[0].appBundle, "");
    EXPECT_EQ(bySender[0].chat, "Family");
    EXPECT_EQ(store->recall().search("report", 10)[0].snippet, "José García-López sent the [report]");
}

TEST_F(MemoryStoreText, RanksEqualMatchesNewestFirstAndAgeCostsAPointPerThirtyDays) {
    auto seg = segment();
    auto older = chunk(seg, now - 86400 * 2, "budget review");
    auto newer = chunk(seg, now - 86400, "budget review");
    auto hits = store->recall().search("budget", 10);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].chunkID, newer);
    EXPECT_EQ(hits[1].chunkID, older);
}

TEST_F(MemoryStoreText, RankIsRelevancePlusOnePointPerThirtyDaysOfAge) {
    auto seg = segment();
    std::map<std::int64_t, double> ts;
    for (int i = 0; i < 12; ++i) {
        std::string text = "budget";
        for (int r = 0; r < i % 4; ++r)
            text += " budget";
        text += " and " + std::string(static_cast<std::size_t>(i * 7), 'x') + " filler";
        double when = now - 86400.0 * 10 * i;
        ts[chunk(seg, when, text)] = when;
    }
    std::vector<std::pair<double, std::int64_t>> expected;
    auto raw =
        store->prepare("SELECT rowid, bm25(chunks_fts) FROM chunks_fts WHERE chunks_fts MATCH '\"budget\"*'");
    while (raw.step())
        expected.emplace_back(raw.real(1) + (now - ts[raw.int64(0)]) / 2592000.0, raw.int64(0));
    std::sort(expected.begin(), expected.end());
    auto hits = store->recall().search("budget", 5);
    ASSERT_EQ(hits.size(), 5u);
    for (std::size_t i = 0; i < hits.size(); ++i)
        EXPECT_EQ(hits[i].chunkID, expected[i].second) << i;
}

TEST_F(MemoryStoreText, SinceAndTimeBoundsAreExact) {
    auto seg = segment();
    auto first = chunk(seg, 1'700'000'000, "alpha line");
    auto second = chunk(seg, 1'700'000'100, "alpha line");
    EXPECT_EQ(store->recall().search("alpha", 10, at(1'700'000'100)).size(), 1u); // since includes its time
    EXPECT_EQ(store->recall().chunks(at(1'700'000'000), 10).size(), 1u);          // since excludes its time
    auto range =
        store->recall().chunks(at(1'700'000'000), at(1'700'000'100), 10); // from included, to excluded
    ASSERT_EQ(range.size(), 1u);
    EXPECT_EQ(range[0].chunkID, first);
    auto oldestFirst = store->recall().chunks(at(0), 10);
    ASSERT_EQ(oldestFirst.size(), 2u);
    EXPECT_EQ(oldestFirst[0].chunkID, first);
    EXPECT_EQ(oldestFirst[1].snippet, "alpha line");
    EXPECT_EQ(oldestFirst[1].appBundle, "com.tinyspeck.slackmacgap");
    auto newestFirst = store->recall().chunks(at(0), at(2e9), 10);
    EXPECT_EQ(newestFirst[0].chunkID, second);
}

TEST_F(MemoryStoreText, AddChunksIsAllOrNothingAndNeverMovesTheEndBack) {
    auto seg = segment("Slack", "general", std::nullopt, 1'700'000'000);
    store->exec("CREATE TRIGGER refuse BEFORE INSERT ON chunks WHEN new.text = 'bad' "
                "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    std::vector<StoreCapture::NewChunk> three = {
        {at(1'700'000'500), "text", std::nullopt, false, "good one"},
        {at(1'700'000'600), "text", std::nullopt, false, "bad"},
        {at(1'700'000'700), "text", std::nullopt, false, "good two"}};
    EXPECT_THROW(store->capture().addChunks(seg, three), StoreError);
    EXPECT_EQ(store->stats().chunks, 0);
    EXPECT_TRUE(store->recall().search("good", 10).empty());
    EXPECT_EQ(store->scalarInt("SELECT ended FROM segments"), 1'700'000'000);

    chunk(seg, 1'700'000'900, "later");
    chunk(seg, 1'700'000'300, "earlier");
    EXPECT_EQ(store->scalarInt("SELECT ended FROM segments"), 1'700'000'900);
}

TEST_F(MemoryStoreText, SegmentsKeepTheirUrlDomain) {
    auto id = store->capture().beginSegment("org.mozilla.firefox", "Firefox", "Docs",
                                            std::string("https://WWW.Example.COM/a?b"), std::nullopt,
                                            at(1'700'000'000));
    store->capture().beginSegment("org.mozilla.firefox", "Firefox", "Local",
                                  std::string("file:///tmp/x.html"), std::nullopt, at(1'700'000'000));
    chunk(id, 1'700'000'001, "page text");
    EXPECT_EQ(store->recall().search("page", 1)[0].domain, "example.com");
    EXPECT_EQ(store->scalarInt("SELECT count(*) FROM segments WHERE url_domain IS NULL AND url IS NOT NULL"),
              1);
}

TEST_F(MemoryStoreText, StatsPlacesAndFirstCapture) {
    EXPECT_EQ(store->recall().firstCapture(), std::nullopt);
    auto a = segment("Slack", "general", "general", now - 100);
    auto b = segment("Slack", "general", "general", now - 50);
    segment("Mail", "Inbox", std::nullopt, now - 40);
    chunk(a, now - 90, "one");
    chunk(b, now - 40, "two");
    EXPECT_EQ(store->recall().firstCapture(), at(now - 90));
    auto stats = store->stats();
    EXPECT_EQ(stats.chunks, 2);
    EXPECT_EQ(stats.segments, 3);
    EXPECT_EQ(stats.bytes, store->scalarInt("PRAGMA page_count") * store->scalarInt("PRAGMA page_size"));
    auto places = store->recall().recentPlaces(at(now - 1000), 10);
    ASSERT_EQ(places.size(), 2u);
    EXPECT_EQ(places[0], (StoreRecall::Place{"Slack", std::nullopt, std::string("general"), 2}));
}

TEST_F(MemoryStoreText, ForgettingARangeIncludesBothBoundsAndEmptySegments) {
    auto keep = segment("Notes", "n", std::nullopt, 1'000);
    auto lost = segment("Mail", "m", std::nullopt, 2'000);
    auto empty = segment("Slack", "s", std::nullopt, 500); // lost its chunks earlier
    chunk(keep, 1'500, "outside the range");
    chunk(lost, 2'000, "on the lower bound");
    chunk(lost, 3'000, "on the upper bound");
    store->forget(at(2'000), at(3'000));
    EXPECT_EQ(store->stats().chunks, 1);
    EXPECT_EQ(store->scalarInt("SELECT count(*) FROM segments WHERE id IN (" + std::to_string(lost) + "," +
                               std::to_string(empty) + ")"),
              0);
    EXPECT_TRUE(store->recall().search("bound", 10).empty());
}

TEST_F(MemoryStoreText, ForgetAllKeepsToDosEntitiesAndDigests) {
    auto seg = segment();
    auto id = chunk(seg, 1'000, "everything goes");
    store->recall().setVector(VectorKind::chunk, id, std::vector<float>{1, 0});
    store->recall().setVector(VectorKind::entity, 3, std::vector<float>{1, 0});
    MemoryTodo todo;
    todo.title = "stays";
    store->knowledge().insertTodo(todo, std::vector<std::int64_t>{id});
    auto entity = store->knowledge().upsertEntity(EntityType::person, "Odile Martin", {}, {}, std::nullopt,
                                                  std::nullopt, std::nullopt, at(1'000));
    store->knowledge().upsertDigest({"2026-03-10", "morning", {"x"}, {}, at(1'000)});
    store->forgetAll();
    EXPECT_EQ(store->stats().chunks, 0);
    EXPECT_EQ(store->stats().segments, 0);
    EXPECT_TRUE(store->recall().search("everything", 10).empty());
    EXPECT_EQ(store->knowledge().todos(std::vector{MemoryTodo::Status::suggested}, 10).size(), 1u);
    EXPECT_TRUE(store->knowledge().entityDetail(*entity));
    EXPECT_TRUE(store->knowledge().hasDigest("2026-03-10"));
    EXPECT_EQ(store->scalarInt("SELECT count(*) FROM vectors"), 0);
}

// ---- forgetting really forgets ----

struct ForgetCase {
    const char* name;
    std::function<void(MemoryStore&, std::int64_t segment, double ts)> forget;
    std::size_t linesLeft = 600;
};

void PrintTo(const ForgetCase& c, std::ostream* os) {
    *os << c.name;
}

// A store with a secret segment among ordinary notes, and a look for the secret in the bytes.
class SecretText : public StoreTest {
protected:
    static constexpr const char* secretWords[] = {"zebraquokka", "marmalizard", "Xylophonia", "xylophonia"};

    // Returns the secret segment; its chunks are stamped 1'000 to 1'019.
    std::int64_t fill() {
        // Enough other text that the index has many segments and the deleted pages sit among live ones.
        auto other = segment("Notes", "n", std::nullopt, 500);
        for (int i = 0; i < 300; ++i)
            chunk(other, 600 + i,
                  "ordinary note number " + std::to_string(i) + " about lunch and the weather");
        auto secret = segment("Signal", "Private", "Private", 1'000, "org.signal");
        const std::string words = "zebraquokka marmalizard";
        for (int i = 0; i < 20; ++i)
            chunk(secret, 1'000 + i, words + " confession " + std::to_string(i),
                  std::string("Xylophonia Quintessa"));
        for (int i = 0; i < 300; ++i)
            chunk(other, 2'000 + i, "later note " + std::to_string(i) + " about lunch");
        return secret;
    }

    // The full-text index's automatic merging: off only while a purge runs.
    std::int64_t automerge() {
        auto row = store->prepare("SELECT v FROM chunks_fts_config WHERE k = 'automerge'");
        return row.step() ? row.int64(0) : 4;
    }

    void expectNoTrace() {
        for (const char* suffix : {"", "-wal"}) {
            fs::path path = file();
            path += suffix;
            std::string bytes = fs::exists(path) ? readFile(path) : "";
            for (const char* word : secretWords)
                EXPECT_EQ(bytes.find(word), std::string::npos) << word << " still in " << path.filename();
        }
    }
};

class ForgottenText : public SecretText, public ::testing::WithParamInterface<ForgetCase> {};

TEST_P(ForgottenText, LeavesNoTraceInTheFileOrItsLog) {
    auto secret = fill();
    GetParam().forget(*store, secret, 1'000);
    EXPECT_TRUE(store->recall().search("zebraquokka", 10).empty()); // at once, before the purge
    store->waitForPurge();
    EXPECT_EQ(store->recall().search("lunch", 1000).size(), GetParam().linesLeft);
    expectNoTrace();
    EXPECT_EQ(automerge(), 4);
    EXPECT_EQ(store->scalarInt("PRAGMA synchronous"), 2) << "captures and forgets flush their commits again";
    EXPECT_EQ(store->scalarInt("PRAGMA wal_autocheckpoint"), 1000) << "the log copies itself again when long";
}

TEST_F(SecretText, APurgeCutShortByTheEndOfTheProcessRunsAtTheNextOpen) {
    auto secret = fill();
    store.reset();
    {
        // What a forget leaves when the process ends before its purge: the rows are gone, the
        // index still holds their words.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file().c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db,
                               ("DELETE FROM chunks WHERE segment_id = " + std::to_string(secret) +
                                "; INSERT INTO state(key, value) VALUES ('purge_pending', '1');"
                                "INSERT INTO chunks_fts(chunks_fts, rank) VALUES('automerge', 0);")
                                   .c_str(),
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    store = open(false);
    store->waitForPurge();
    expectNoTrace();
    EXPECT_FALSE(store->state("purge_pending"));
    EXPECT_EQ(automerge(), 4) << "the index merges as it is written again";
}

TEST_F(SecretText, APurgeThatCannotEmptyTheLogRunsAgainAtTheNextOpen) {
    auto secret = fill();
    // Another program keeps reading the file from before the forget on (a long answer of the MCP
    // command), so the log cannot be copied into the file and emptied.
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file().c_str(), &reader, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM chunks;", nullptr, nullptr, nullptr),
              SQLITE_OK);
    store->forgetSegment(secret);
    store->waitForPurge();
    EXPECT_TRUE(store->state("purge_pending")) << "the log still holds the forgotten text";
    sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(reader);

    store.reset();
    store = open(false);
    store->waitForPurge();
    expectNoTrace();
    EXPECT_FALSE(store->state("purge_pending"));
}

// Counts the flushes (xSync) that each thread asks of the files SQLite opens while it lives, through
// a VFS put in front of the default one.
class FlushCounter {
public:
    FlushCounter() : m_base(sqlite3_vfs_find(nullptr)), m_vfs(*m_base) {
        m_vfs.zName = "kivro-test-flush-counter";
        m_vfs.szOsFile = static_cast<int>(sizeof(File)) + m_base->szOsFile;
        m_vfs.pAppData = m_base;
        m_vfs.xOpen = &open;
        m_vfs.pNext = nullptr;
        sqlite3_vfs_register(&m_vfs, 1);
    }
    ~FlushCounter() {
        sqlite3_vfs_unregister(&m_vfs);
        sqlite3_vfs_register(m_base, 1);
    }
    FlushCounter(const FlushCounter&) = delete;
    FlushCounter& operator=(const FlushCounter&) = delete;

    static int& onThisThread() {
        static thread_local int count = 0;
        return count;
    }

private:
    struct File {
        sqlite3_file self;
        sqlite3_file* real; // the default VFS's file, right behind this one
    };
    template <typename Method> struct Forward;
    template <typename R, typename... A> struct Forward<R (*)(sqlite3_file*, A...)> {
        template <R (*sqlite3_io_methods::*method)(sqlite3_file*, A...)>
        static R to(sqlite3_file* file, A... a) {
            sqlite3_file* real = reinterpret_cast<File*>(file)->real;
            return (real->pMethods->*method)(real, a...);
        }
    };
#define KIVRO_FORWARD(m) &Forward<decltype(sqlite3_io_methods::m)>::to<&sqlite3_io_methods::m>
    static int sync(sqlite3_file* file, int flags) {
        ++onThisThread();
        return Forward<decltype(sqlite3_io_methods::xSync)>::to<&sqlite3_io_methods::xSync>(file, flags);
    }
    static inline const sqlite3_io_methods methods = {
        3,
        KIVRO_FORWARD(xClose),
        KIVRO_FORWARD(xRead),
        KIVRO_FORWARD(xWrite),
        KIVRO_FORWARD(xTruncate),
        &sync,
        KIVRO_FORWARD(xFileSize),
        KIVRO_FORWARD(xLock),
        KIVRO_FORWARD(xUnlock),
        KIVRO_FORWARD(xCheckReservedLock),
        KIVRO_FORWARD(xFileControl),
        KIVRO_FORWARD(xSectorSize),
        KIVRO_FORWARD(xDeviceCharacteristics),
        KIVRO_FORWARD(xShmMap),
        KIVRO_FORWARD(xShmLock),
        KIVRO_FORWARD(xShmBarrier),
        KIVRO_FORWARD(xShmUnmap),
        KIVRO_FORWARD(xFetch),
        KIVRO_FORWARD(xUnfetch),
    };
#undef KIVRO_FORWARD
    static int open(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags) {
        auto* base = static_cast<sqlite3_vfs*>(vfs->pAppData);
        auto* wrapper = reinterpret_cast<File*>(file);
        wrapper->real = reinterpret_cast<sqlite3_file*>(wrapper + 1);
        const int rc = base->xOpen(base, name, wrapper->real, flags, outFlags);
        wrapper->self.pMethods = wrapper->real->pMethods ? &methods : nullptr;
        return rc;
    }

    sqlite3_vfs* m_base;
    sqlite3_vfs m_vfs;
};

TEST_F(SecretText, CapturesWhileAPurgeRunsLeaveFlushingTheLogToIt) {
    // A capture's own flush would wait for the disk behind the purge's writes; the purge flushes
    // the log after each of its steps and at its end instead.
    auto secret = fill();
    store.reset();
    FlushCounter flushes;
    store = open(false);
    // A reader from before the forget keeps the purge waiting to empty the log, so it runs on.
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file().c_str(), &reader, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM chunks;", nullptr, nullptr, nullptr),
              SQLITE_OK);
    store->forgetSegment(secret);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (automerge() != 0 && std::chrono::steady_clock::now() < until) // the purge's first step
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(automerge(), 0) << "the purge has not begun";

    FlushCounter::onThisThread() = 0;
    auto seg = segment("Notes", "while purging", std::nullopt, 3'000);
    for (int i = 0; i < 3; ++i)
        chunk(seg, 3'000 + i, "captured while purging " + std::to_string(i));
    EXPECT_EQ(FlushCounter::onThisThread(), 0);

    sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(reader);
    store->waitForPurge();
    FlushCounter::onThisThread() = 0;
    chunk(seg, 3'010, "captured after the purge");
    EXPECT_GT(FlushCounter::onThisThread(), 0) << "captures flush their own commits again";
    store.reset();
    store = open(false);
    EXPECT_EQ(store->recall().search("purging", 10).size(), 3u);
    EXPECT_EQ(store->recall().search("after", 10).size(), 1u);
}

TEST_F(SecretText, ClosingTheStoreFinishesAPendingPurge) {
    auto secret = fill();
    store->forgetSegment(secret);
    store.reset();
    expectNoTrace();
    EXPECT_FALSE(open(false)->state("purge_pending"));
}

TEST_F(SecretText, ForgetsInARowAllEndUpPurged) {
    std::vector<std::int64_t> segments{fill()};
    for (int i = 0; i < 5; ++i) {
        auto seg = segment("Signal", "Private", "Private", 5'000 + i, "org.signal");
        chunk(seg, 5'000 + i, "zebraquokka again " + std::to_string(i));
        segments.push_back(seg);
    }
    for (auto seg : segments)
        store->forgetSegment(seg);
    store->waitForPurge();
    store->waitForPurge(); // nothing left: returns at once
    expectNoTrace();
}

INSTANTIATE_TEST_SUITE_P(
    Operations, ForgottenText,
    ::testing::Values(
        ForgetCase{"range", [](MemoryStore& s, std::int64_t, double ts) { s.forget(at(ts), at(ts + 100)); }},
        ForgetCase{"segment", [](MemoryStore& s, std::int64_t seg, double) { s.forgetSegment(seg); }},
        ForgetCase{"everything", [](MemoryStore& s, std::int64_t, double) { s.forgetAll(); }, 0}));

// ---- ids of forgotten rows are never handed out again ----

TEST_F(MemoryStoreText, NewChunksNeverInheritTheMentionsOfForgottenOnes) {
    auto seg = segment();
    chunk(seg, 1'000, "first");
    auto last = chunk(seg, 1'001, "Odile said hello");
    auto odile = store->knowledge().upsertEntity(EntityType::person, "Odile Martin", {}, {}, std::nullopt,
                                                 std::nullopt, std::nullopt, at(1'001));
    store->knowledge().addMention(*odile, last, "sender", at(1'001), "Slack");
    store->forget(at(1'001), at(1'001));
    auto fresh = chunk(segment(), 1'002, "an unrelated new line");
    EXPECT_GT(fresh, last);
    EXPECT_TRUE(store->knowledge().entityDetail(*odile)->recent.empty());
    store->forgetAll(); // and not after the file is emptied and compacted either
    EXPECT_GT(chunk(segment(), 1'003, "after forgetting everything"), fresh);
    EXPECT_TRUE(store->knowledge().entityDetail(*odile)->recent.empty());
}

TEST_F(MemoryStoreText, NewEntitiesNeverInheritTheFactsOfMergedOnes) {
    auto keep = *store->knowledge().upsertEntity(EntityType::person, "Anna Smith", {}, {}, std::nullopt,
                                                 std::nullopt, std::nullopt, at(1'000));
    auto removed = *store->knowledge().upsertEntity(EntityType::person, "Anna", {}, {}, std::nullopt,
                                                    std::nullopt, std::nullopt, at(1'000));
    store->knowledge().addFact(keep, "city", "Lyon", std::nullopt, 0.9);
    store->knowledge().addFact(removed, "city", "Lyon", std::nullopt,
                               0.9); // collides, stays under the removed id
    auto log = store->knowledge().merge(keep, removed);
    auto fresh = *store->knowledge().upsertEntity(EntityType::topic, "Gardening", {}, {}, std::nullopt,
                                                  std::nullopt, std::nullopt, at(1'001));
    EXPECT_NE(fresh, removed);
    EXPECT_TRUE(store->knowledge().entityDetail(fresh)->facts.empty());
    store->knowledge().undoMerge(log); // the old id is still free, so the undo works
    EXPECT_EQ(store->knowledge().entityDetail(removed)->facts.size(), 1u);
}

TEST_F(MemoryStoreText, RanksChunksWrittenByAnotherConnectionByTheirOwnTime) {
    auto seg = segment();
    chunk(seg, now - 86400 * 300, "harbour report");
    EXPECT_EQ(store->recall().search("harbour", 10).size(),
              1u); // the first search remembers that chunk's time
    auto writer = open(false);
    StoreCapture::NewChunk fresh{at(now), "text", std::nullopt, false, "harbour report"};
    writer->capture().addChunks(seg, std::span(&fresh, 1));
    auto hits = store->recall().search("harbour", 10);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].ts, at(now));
}

// Searches read what was committed, through a connection of their own: a write transaction left
// open on the store's connection neither shows its rows to them nor keeps them waiting.
TEST_F(MemoryStoreText, SearchesSeeOnlyCommittedTextAndDoNotWaitForAnOpenWrite) {
    auto seg = segment();
    chunk(seg, now, "harbour report");
    ASSERT_EQ(store->recall().search("harbour", 10).size(), 1u);
    store->exec("BEGIN IMMEDIATE");
    store
        ->prepare("INSERT INTO chunks(segment_id, ts, kind, text) VALUES (?, ?, 'text', 'harbour crane')",
                  {seg, now})
        .run();
    EXPECT_EQ(store->recall().search("harbour", 10).size(), 1u);
    EXPECT_TRUE(store->recall().search("crane", 10).empty());
    store->exec("COMMIT");
    auto hits = store->recall().search("crane", 10);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].snippet, "harbour [crane]");
    EXPECT_EQ(store->recall()
                  .filteredSearch("harbour", "Slack", std::nullopt, std::nullopt, std::nullopt, 10)
                  .size(),
              2u);
}

// The ranking reads each match's time from the (id, ts) index where the file has one: a reader
// meeting a file from before the index, and the same file once migrated, give the same hits in
// the same order, ties included.
TEST_F(MemoryStoreText, RankingIsTheSameWithAndWithoutTheTimeIndex) {
    auto seg = segment();
    for (int i = 0; i < 40; ++i)
        chunk(seg, now - 86400.0 * (i % 5), i % 3 == 0 ? "harbour report" : "harbour report and the harbour");
    auto signature = [](const std::vector<MemoryHit>& hits) {
        std::vector<std::pair<std::int64_t, std::string>> out;
        for (const auto& hit : hits)
            out.emplace_back(hit.chunkID, hit.snippet);
        return out;
    };
    const auto withIndex = signature(store->recall().search("harbour", 25));
    const auto filtered = signature(store->recall().filteredSearch("harb", std::nullopt, std::nullopt,
                                                                   at(now - 86400 * 3), std::nullopt, 25));
    ASSERT_EQ(withIndex.size(), 25u);

    // The file as an older app left it.
    store->exec("DROP INDEX chunks_time; PRAGMA user_version=5;");
    auto reader = open(true);
    EXPECT_EQ(signature(reader->recall().search("harbour", 25)), withIndex);
    EXPECT_EQ(signature(reader->recall().filteredSearch("harb", std::nullopt, std::nullopt,
                                                        at(now - 86400 * 3), std::nullopt, 25)),
              filtered);
    reader.reset();

    store.reset();
    store = open(false);
    EXPECT_EQ(store->scalarInt("PRAGMA user_version"), 6);
    EXPECT_EQ(store->scalarInt("SELECT count(*) FROM sqlite_master WHERE name = 'chunks_time'"), 1);
    auto plan =
        store->prepare("EXPLAIN QUERY PLAN SELECT c.ts FROM chunks_fts CROSS JOIN chunks c INDEXED BY "
                       "chunks_time ON c.id = chunks_fts.rowid WHERE chunks_fts MATCH 'harbour'");
    std::string steps;
    while (plan.step())
        steps += plan.text(3) + "\n";
    EXPECT_NE(steps.find("COVERING INDEX chunks_time"), std::string::npos) << steps;
    EXPECT_EQ(signature(store->recall().search("harbour", 25)), withIndex);
}
