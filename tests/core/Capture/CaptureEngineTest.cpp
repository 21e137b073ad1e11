#include "KivroCore/Memory/Capture/CaptureEngine.h"

#include "KivroCore/Memory/Capture/Redactor.h"

#include "../Memory/StoreFixture.h"
#include "SecretSamples.h"
#include "StoredText.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>

using namespace kivro;
using kivro::test::at;

namespace {

// A window of another app as the accessibility interface would show it.
class FakeElement final : public AXElement {
public:
    FakeElement(std::string role, std::string value = {})
        : m_role(std::move(role)), m_value(std::move(value)) {}

    std::optional<Attributes> attributes(bool withGeometry) const override {
        Attributes a;
        a.role = m_role;
        if (!m_subrole.empty())
            a.subrole = m_subrole;
        if (!m_value.empty())
            a.value = m_value;
        if (withGeometry) {
            a.position = Point{m_x, 0};
            a.size = Size{m_width, 20};
        }
        return a;
    }
    std::vector<std::unique_ptr<AXElement>> children() const override {
        std::vector<std::unique_ptr<AXElement>> out;
        for (const auto& child : m_children)
            out.push_back(std::make_unique<FakeElement>(*child));
        return out;
    }
    std::optional<std::string> url() const override { return std::nullopt; }

    FakeElement& add(std::string role, std::string value, double x = 0, double width = 1000) {
        auto child = std::make_shared<FakeElement>(std::move(role), std::move(value));
        child->m_x = x;
        child->m_width = width;
        m_children.push_back(child);
        return *child;
    }
    FakeElement& label(std::string text, double x = 0, double width = 1000) {
        return add("AXStaticText", std::move(text), x, width);
    }

private:
    std::string m_role, m_subrole, m_value;
    double m_x = 0, m_width = 1000;
    std::vector<std::shared_ptr<FakeElement>> m_children;
};

// The desktop the engine sees: one window per process, gates the test flips, a clock it moves.
struct FakeDesktop {
    std::mutex mutex;
    std::map<std::int32_t, std::shared_ptr<FakeElement>> windows;
    std::map<std::int32_t, std::string> titles;
    std::map<std::int32_t, std::optional<std::string>> urls;
    std::atomic<int> reads{0};
    std::atomic<bool> locked{false};
    std::atomic<double> idle{0};
    std::atomic<double> clock{1'800'000'000};
    std::atomic<bool> stampReads{false}; // each read shows a line of its own

    CaptureEngine::Environment environment() {
        CaptureEngine::Environment env;
        env.readWindow =
            [this](std::int32_t pid,
                   const AccessibilityWalkRules::Options& options) -> std::optional<WindowSnapshot> {
            ++reads;
            std::lock_guard guard(mutex);
            auto it = windows.find(pid);
            if (it == windows.end())
                return std::nullopt;
            WindowSnapshot snapshot = AccessibilityWalkRules::snapshot(*it->second, options);
            snapshot.title = titles[pid];
            snapshot.url = urls[pid];
            if (stampReads)
                snapshot.nodes.push_back({"AXStaticText", std::nullopt,
                                          "read " + std::to_string(reads.load()), 1, std::nullopt,
                                          std::nullopt});
            return snapshot;
        };
        env.screenLocked = [this] { return locked.load(); };
        env.secondsSinceLastInput = [this] { return std::optional<double>(idle.load()); };
        env.now = [this] { return at(clock.load()); };
        return env;
    }

    FakeElement& window(std::int32_t pid, std::string title, std::optional<std::string> url = std::nullopt) {
        std::lock_guard guard(mutex);
        windows[pid] = std::make_shared<FakeElement>("AXWindow");
        titles[pid] = std::move(title);
        urls[pid] = std::move(url);
        return *windows[pid];
    }
};

class CaptureEngineTest : public kivro::test::StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        shared = std::shared_ptr<MemoryStore>(store.get(), [](MemoryStore*) {});
        engine = std::make_unique<CaptureEngine>(shared, desktop.environment());
        engine->setOnStored([this](int chunks, const std::string&) { stored += chunks; });
        engine->setOnLearnedName([this](const std::string& name) {
            std::lock_guard guard(desktop.mutex);
            learned.push_back(name);
        });
    }
    void TearDown() override { engine.reset(); }

    // Schedules one capture and waits for it (and any retry) to end.
    void capture(std::int32_t pid, const std::string& app, const std::string& name = "App") {
        engine->schedule({pid, app, name}, 0);
        engine->waitIdle();
    }
    std::vector<std::string> texts() {
        std::vector<std::string> out;
        for (const auto& hit : store->recall().chunks(at(0), at(4e9), 1000))
            out.insert(out.begin(), hit.snippet);
        return out;
    }
    int segments() { return static_cast<int>(store->scalarInt("SELECT count(*) FROM segments")); }

    FakeDesktop desktop;
    std::shared_ptr<MemoryStore> shared;
    std::unique_ptr<CaptureEngine> engine;
    std::atomic<int> stored{0};
    std::vector<std::string> learned;
};

CaptureSettings with(const std::function<void(CaptureSettings&)>& change) {
    CaptureSettings settings;
    change(settings);
    return settings;
}

constexpr const char* kEditor = "org.gnome.TextEditor";
constexpr const char* kChat = "org.whispersystems.signal-desktop";

TEST_F(CaptureEngineTest, StoresNewLinesOfTheWindowAsOneBlock) {
    auto& w = desktop.window(7, "Notes");
    w.label("The quarterly report is due on Friday");
    w.label("Remember to call the plumber");
    capture(7, kEditor, "Editor");
    EXPECT_EQ(texts(), std::vector<std::string>{
                           "The quarterly report is due on Friday\nRemember to call the plumber"});
    EXPECT_EQ(stored.load(), 1);
    auto hits = store->recall().search("plumber", 5);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].app, "Editor");
}

TEST_F(CaptureEngineTest, GatesStopTheCaptureBeforeTheWindowIsRead) {
    desktop.window(7, "Notes").label("Some ordinary text here");
    struct Case {
        const char* name;
        std::string app;
        std::function<void()> arrange;
    };
    const std::vector<Case> cases{
        {"denied app", "com.bitwarden.desktop", [] {}},
        {"excluded app", kEditor,
         [&] { engine->update(with([](CaptureSettings& s) { s.excludedApps = {kEditor}; })); }},
        {"terminal not included", "com.apple.Terminal", [] {}},
        {"screen locked", kEditor, [&] { desktop.locked = true; }},
        {"idle user", kEditor, [&] { desktop.idle = 120; }},
    };
    for (const auto& c : cases) {
        engine->update({});
        desktop.locked = false;
        desktop.idle = 0;
        c.arrange();
        desktop.reads = 0;
        capture(7, c.app);
        EXPECT_EQ(desktop.reads.load(), 0) << c.name;
    }
    EXPECT_TRUE(texts().empty());

    desktop.idle = 119.9;
    engine->update(with([](CaptureSettings& s) { s.includedApps = {"com.apple.Terminal"}; }));
    capture(7, "com.apple.Terminal");
    EXPECT_EQ(texts().size(), 1u) << "an included terminal is captured";
}

TEST_F(CaptureEngineTest, SameWindowWithinFiveSecondsIsReadButNotStored) {
    auto& w = desktop.window(7, "Notes");
    w.label("First line of the notes");
    capture(7, kEditor);
    w.label("Second line of the notes");
    desktop.clock = desktop.clock + 4.9;
    capture(7, kEditor);
    EXPECT_EQ(texts().size(), 1u);
    desktop.clock = desktop.clock + 0.2;
    capture(7, kEditor);
    EXPECT_EQ(texts(), (std::vector<std::string>{"First line of the notes", "Second line of the notes"}));
}

TEST_F(CaptureEngineTest, SegmentIsReusedForLessThanThreeHundredSeconds) {
    auto& w = desktop.window(7, "Notes");
    int line = 0;
    auto grow = [&](double seconds) {
        desktop.clock = desktop.clock + seconds;
        w.label("Line number " + std::to_string(++line) + " of the notes");
        capture(7, kEditor);
    };
    grow(0);
    grow(299);
    EXPECT_EQ(segments(), 1);
    grow(300);
    EXPECT_EQ(segments(), 2);
}

TEST_F(CaptureEngineTest, SixtyOneWindowsDropEveryLineMemory) {
    desktop.window(1, "Window 0").label("Text that stays the same");
    capture(1, kEditor);
    capture(1, kEditor); // within 5 s: not even compared
    desktop.clock = desktop.clock + 10;
    capture(1, kEditor);
    EXPECT_EQ(texts().size(), 1u) << "unchanged lines are not stored again";
    for (int i = 2; i <= 61; ++i) {
        desktop.window(i, "Window " + std::to_string(i)).label("Other text " + std::to_string(i));
        capture(i, kEditor);
    }
    desktop.clock = desktop.clock + 10;
    capture(1, kEditor);
    EXPECT_EQ(texts().size(), 62u) << "the first window's lines are stored again";
}

TEST_F(CaptureEngineTest, BlocksKeepLinesWholeAndInOrder) {
    const std::string a(500, 'a'), b(400, 'b'), c(300, 'c'), long1200(1200, 'x');
    EXPECT_EQ(CaptureEngine::blocks({a, b, c}, 800), (std::vector<std::string>{a, b + "\n" + c}));
    EXPECT_EQ(CaptureEngine::blocks({long1200}, 800), std::vector<std::string>{long1200});
    EXPECT_EQ(CaptureEngine::blocks({}, 800), std::vector<std::string>{});
    // Characters, not bytes: 400 two-byte letters and 399 more fit one block.
    const std::string e400 = [] {
        std::string s;
        for (int i = 0; i < 400; ++i)
            s += "é";
        return s;
    }();
    const std::string e399 = [] {
        std::string s;
        for (int i = 0; i < 399; ++i)
            s += "é";
        return s;
    }();
    EXPECT_EQ(CaptureEngine::blocks({e400, e399}, 800).size(), 1u);
}

TEST_F(CaptureEngineTest, EmptyWalkIsRetriedOnce) {
    desktop.window(7, "Loading");
    capture(7, kEditor);
    EXPECT_EQ(desktop.reads.load(), 2);
    EXPECT_TRUE(texts().empty());
}

TEST_F(CaptureEngineTest, BurstOfSchedulesEndsInOneCaptureOfTheLastTarget) {
    desktop.window(7, "Seven").label("Text of window seven");
    desktop.window(8, "Eight").label("Text of window eight");
    engine->schedule({7, kEditor, "A"}, 0.2);
    engine->schedule({8, kEditor, "B"}, 0.2);
    engine->waitIdle();
    EXPECT_EQ(desktop.reads.load(), 1);
    EXPECT_EQ(texts(), std::vector<std::string>{"Text of window eight"});
}

TEST_F(CaptureEngineTest, PrivateWindowsAndDeniedSitesAreNotStored) {
    desktop.window(7, "Bank - Private Browsing").label("Account balance overview");
    capture(7, "org.mozilla.firefox");
    desktop.window(8, "Private browsing tips").label("Tips for reading mail");
    capture(8, "com.apple.mail");
    desktop.window(9, "Pay", "https://www.paypal.com/signin").label("Sign in to your account");
    capture(9, "org.mozilla.firefox");
    desktop.window(10, "Docs", "https://wiki.example.org/page").label("Shared page of the team");
    engine->update(with([](CaptureSettings& s) { s.excludedDomains = {"example.org"}; }));
    capture(10, "org.mozilla.firefox");
    EXPECT_EQ(texts(), std::vector<std::string>{"Tips for reading mail"});
}

TEST_F(CaptureEngineTest, PrivateKeyAcrossBlocksIsNeverStoredInPieces) {
    std::string key;
    if (FILE* pipe = popen("openssl genrsa 4096 2>/dev/null", "r")) {
        char buffer[4096];
        while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe))
            key.append(buffer, n);
        pclose(pipe);
    }
    if (key.find("PRIVATE KEY-----") == std::string::npos)
        GTEST_SKIP() << "openssl could not make a key";
    ASSERT_GT(key.size(), 3000u);
    auto& w = desktop.window(7, "Deploy notes");
    w.label("Here is the deploy key for the server");
    std::size_t start = 0;
    while (start < key.size()) {
        auto nl = key.find('\n', start);
        w.label(key.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
        start = nl == std::string::npos ? key.size() : nl + 1;
    }
    w.label("Ask Dana before rotating it");
    capture(7, kEditor);
    const auto stored = texts();
    ASSERT_FALSE(stored.empty());
    std::string all;
    for (const auto& t : stored)
        all += t + "\n";
    // No base64 line of the key body reaches the store, whichever block it would have fallen in.
    start = key.find('\n') + 1;
    int bodyLines = 0;
    while (start < key.size()) {
        auto nl = key.find('\n', start);
        std::string line = key.substr(start, nl - start);
        if (line.size() > 40 && line.find("-----") == std::string::npos) {
            ++bodyLines;
            EXPECT_EQ(all.find(line), std::string::npos) << line;
        }
        start = nl == std::string::npos ? key.size() : nl + 1;
    }
    EXPECT_GT(bodyLines, 40);
    EXPECT_NE(all.find("Ask Dana before rotating it"), std::string::npos);
}

TEST_F(CaptureEngineTest, TitleChatAndAddressAreMaskedBeforeTheyAreStored) {
    const std::string token = "ghp_R8x2Kq9ZtLmN4vB7cW1yH6pJ3sD5fG0aE2uI";
    desktop.window(7, "Reset your password " + token, "https://example.com/reset?token=" + token + "&lang=en")
        .label("Choose a new password for your account");
    capture(7, "org.mozilla.firefox");
    const std::string row = store->scalarInt("SELECT count(*) FROM segments WHERE window LIKE '%" + token +
                                             "%' OR url LIKE '%" + token + "%'") == 0
                                ? "clean"
                                : "leaked";
    EXPECT_EQ(row, "clean");
    EXPECT_EQ(store->scalarInt("SELECT count(*) FROM segments WHERE url LIKE 'https://example.com/reset?%'"),
              1);
}

// A chat window: the chat list on the left, messages with their senders in the middle.
FakeElement& chat(FakeDesktop& desktop, std::int32_t pid, const std::string& title,
                  const std::vector<std::pair<std::string, std::string>>& messages) {
    auto& w = desktop.window(pid, title);
    int minute = 10;
    for (const auto& [sender, text] : messages) {
        w.label(sender, 400, 300);
        w.label("9:" + std::to_string(minute++), 400, 100);
        w.label(text, 400, 300);
    }
    return w;
}

TEST_F(CaptureEngineTest, SecretsBesideInvisibleCharactersAreNeverStored) {
    // Each kind of secret, with one of the invisible characters right after it in an editor, inside
    // it in a chat message, and around tokens in a page's title and address.
    const auto& kinds = test::secretKinds();
    const auto& marks = test::invisibleCharacters();
    auto& editor = desktop.window(7, "Notes");
    std::vector<std::pair<std::string, std::string>> messages;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        const auto& kind = kinds[i];
        const std::string& mark = marks[i % marks.size()].utf8;
        editor.label("Note " + std::to_string(i) + ": " + kind.before + kind.value + mark + " thanks");
        messages.push_back({"Ann", "here " + kind.before + test::splitBy(kind.value, mark) + " ok"});
    }
    capture(7, kEditor);
    chat(desktop, 8, "Ann - Signal", messages);
    capture(8, kChat, "Signal");
    const std::string token = "ghp_" + test::filler(36);
    desktop
        .window(9, "Reset " + token + "\u200B done",
                "https://example.com/r/" + test::splitBy(token, "%E2%80%8B"))
        .label("Choose a new one");
    capture(9, "org.mozilla.firefox");

    ASSERT_GT(store->scalarInt("SELECT count(*) FROM chunks"), 2);
    const std::string all = test::everythingStored(*store);
    for (const auto& kind : kinds)
        EXPECT_EQ(test::leakedPiece(all, kind.value), "") << kind.name << " in:\n" << all;
    EXPECT_EQ(test::leakedPiece(all, token), "") << all;
    EXPECT_NE(all.find("thanks"), std::string::npos);
    // Nor does the full-text index know any piece of the tokens.
    EXPECT_TRUE(store->recall().search(test::filler(24), 10).empty());
    EXPECT_EQ(store->scalarInt("SELECT count(*) FROM chunks_fts WHERE chunks_fts MATCH '" + test::filler(12) +
                               "*'"),
              0);
}

// Apps that write right to left put a number or a code between direction marks and joiners in
// place of spaces. Capture takes the marks out of what it stores, but only once masking has read
// where they part the text: no secret comes out glued to the words around it and unmasked, in an
// editor, in a chat or in WhatsApp's labels, and search finds none of them.
TEST_F(CaptureEngineTest, SecretsBetweenDirectionMarksAreNeitherStoredNorFound) {
    const std::vector<std::string> marks{"\u200E", "\u200F", "\u200D", "\u2060"};
    struct Place {
        const char* name;
        std::string (*text)(const test::SecretKind&, const std::string& mark, const std::string& other);
    };
    const std::vector<Place> places{
        {"before", [](const test::SecretKind& k, const std::string& m,
                      const std::string&) { return "ref" + m + k.before + k.value + " ok"; }},
        {"after", [](const test::SecretKind& k, const std::string& m,
                     const std::string&) { return "ref " + k.before + k.value + m + "ok"; }},
        {"both", [](const test::SecretKind& k, const std::string& m,
                    const std::string& other) { return "ref" + m + k.before + k.value + other + "ok"; }},
    };
    auto& editor = desktop.window(7, "Notes");
    auto& chat = desktop.window(8, "Ann - Signal");
    auto& whatsApp = desktop.window(9, "WhatsApp");
    for (const auto& kind : test::secretKinds())
        for (std::size_t m = 0; m < marks.size(); ++m)
            for (const auto& place : places) {
                const std::string text = place.text(kind, marks[m], marks[(m + 1) % marks.size()]);
                editor.label(text);
                chat.label("Ann", 400, 300);
                chat.label("9:41", 400, 100);
                chat.label(text, 400, 300);
                whatsApp.label("Message from Omar, " + text + ", 9:41 AM", 400, 300);
            }
    capture(7, kEditor);
    capture(8, kChat, "Signal");
    capture(9, "net.whatsapp.WhatsApp", "WhatsApp");

    ASSERT_EQ(store->scalarInt("SELECT count(DISTINCT segment_id) FROM chunks"), 3);
    const std::string all = test::everythingStored(*store);
    EXPECT_NE(all.find("[redacted:card]"), std::string::npos) << all;
    for (const auto& kind : test::secretKinds()) {
        EXPECT_EQ(test::leakedPiece(all, kind.value), "") << kind.name << " in:\n" << all;
        for (const auto& hit : store->recall().search(test::compact(kind.value), 20))
            EXPECT_EQ(test::leakedPiece(hit.snippet, kind.value), "")
                << kind.name << " found: " << hit.snippet;
    }
    // What is stored reads without the direction marks.
    for (const std::string mark : {"\u200E", "\u200F"})
        EXPECT_EQ(store->scalarInt("SELECT count(*) FROM chunks WHERE instr(text, '" + mark + "') > 0"), 0)
            << all;
}

// Secrets as people write them (grouped by other spaces, under their label, in other languages,
// in headers, wrapped, recovery phrases), each as the lines of an editor's window between ordinary
// lines: none is stored, none is found, and the ordinary lines are.
TEST_F(CaptureEngineTest, SecretsAsPeopleWriteThemAreNeitherStoredNorFound) {
    auto& editor = desktop.window(7, "Notes");
    editor.label("The lighthouse keeper rows out at dawn with the mail sack.");
    for (const auto& secret : test::writtenSecrets()) {
        for (const auto& line : secret.lines)
            editor.label(line);
        editor.label(std::string("Noted under ") + secret.name + ".");
    }
    capture(7, kEditor);

    const std::string all = test::everythingStored(*store);
    ASSERT_NE(all.find("lighthouse keeper"), std::string::npos) << all;
    for (const auto& secret : test::writtenSecrets()) {
        EXPECT_NE(all.find(std::string("Noted under ") + secret.name), std::string::npos) << all;
        EXPECT_EQ(test::leakedPiece(all, secret.value), "") << secret.name << " in:\n" << all;
        for (const auto& hit : store->recall().search(test::compact(secret.value), 20))
            EXPECT_EQ(test::leakedPiece(hit.snippet, secret.value), "")
                << secret.name << " found: " << hit.snippet;
    }
}

TEST_F(CaptureEngineTest, TextIsMaskedAsItIsStoredAfterTheLineMemoryDropsLines) {
    // The line between the name of a secret and its value was stored before, so the line memory
    // leaves it out, and the block puts the two side by side.
    auto& w = desktop.window(7, "Account");
    w.label("Your old password is");
    w.label("(shown below)");
    w.label("see the letter");
    capture(7, kEditor);
    auto& again = desktop.window(7, "Account");
    again.label("Your new password is");
    again.label("(shown below)");
    again.label("Tr0ub4dor&3x");
    desktop.clock = desktop.clock + 10;
    capture(7, kEditor);
    const std::string all = test::everythingStored(*store);
    EXPECT_EQ(all.find("Tr0ub4dor&3x"), std::string::npos) << all;
    EXPECT_NE(all.find("Your new password is"), std::string::npos) << all;
}

TEST_F(CaptureEngineTest, QuietLargeGroupKeepsOnlyMentionsOfTheUserAsAWholeWord) {
    engine->update(with([](CaptureSettings& s) { s.me = {"Sam Lee", "Sam", "You"}; }));
    chat(desktop, 7, "Team room - Signal",
         {{"Ann", "Lunch order closes soon"},
          {"Ben", "sam, can you check the build?"},
          {"Cleo", "Samantha fixed it already"},
          {"Dan", "Thank you all"},
          {"Eve", "Where is the SAM report"},
          {"Finn", "Ok"}});
    capture(7, kChat, "Signal");
    EXPECT_EQ(texts(),
              (std::vector<std::string>{"sam, can you check the build?", "Where is the SAM report"}));
}

TEST_F(CaptureEngineTest, LearnsTheUsersNameOnlyFromDirectChats) {
    // "Me Person" is the other side of three direct chats: that is the user.
    for (std::int32_t i = 0; i < 3; ++i) {
        const std::string other = std::vector<std::string>{"Ann", "Ben", "Cleo"}[i];
        chat(desktop, 10 + i, other + " - Signal",
             {{other, "Hello from " + other}, {"Me Person", "Hi " + other + ", how are you"}});
        capture(10 + i, kChat, "Signal");
    }
    EXPECT_EQ(learned, std::vector<std::string>{"Me Person"});

    // A group window that shows only two senders pairs nobody.
    auto engine2 = std::make_unique<CaptureEngine>(shared, desktop.environment());
    std::vector<std::string> learned2;
    engine2->setOnLearnedName([&](const std::string& name) { learned2.push_back(name); });
    for (std::int32_t i = 0; i < 3; ++i) {
        const std::string other = std::vector<std::string>{"Ann", "Ben", "Cleo"}[i];
        chat(desktop, 20 + i, "Project group " + std::to_string(i) + " - Signal",
             {{other, "Status from " + other}, {"Colleague", "Thanks " + other}});
        desktop.clock = desktop.clock + 10;
        engine2->schedule({20 + i, kChat, "Signal"}, 0);
        engine2->waitIdle();
    }
    EXPECT_TRUE(learned2.empty());
}

TEST_F(CaptureEngineTest, ExcludedChatStoresNothing) {
    engine->update(with([](CaptureSettings& s) { s.excludedChats = {"Ann"}; }));
    chat(desktop, 7, "Ann - Signal", {{"Ann", "Secret plans for the party"}});
    capture(7, kChat, "Signal");
    EXPECT_TRUE(texts().empty());
}

TEST_F(CaptureEngineTest, StoreFailureIsLoggedAndCaptureGoesOn) {
    desktop.window(7, "Notes").label("Text before the failure");
    store->exec("CREATE TRIGGER fail BEFORE INSERT ON chunks BEGIN SELECT RAISE(FAIL, 'disk full'); END");
    capture(7, kEditor);
    EXPECT_EQ(stored.load(), 0);
    store->exec("DROP TRIGGER fail");
    desktop.window(7, "Notes").label("Text after the failure");
    desktop.clock = desktop.clock + 10;
    capture(7, kEditor);
    EXPECT_EQ(texts(), std::vector<std::string>{"Text after the failure"});
}

TEST_F(CaptureEngineTest, AWindowThatKeepsChangingIsCapturedEveryFiveSeconds) {
    // A terminal printing lines asks for a capture at each change; the delay it asks for is longer
    // than the gaps between changes. Each read of the window shows something new, so each capture
    // stores a chunk at its own time. A stream of changes ends with a request that captures at once.
    struct Case {
        const char* name;
        std::vector<std::vector<double>> streams; // the changes, in seconds from the start
        std::vector<double> captured;
    };
    auto every = [](double step, double from, double to) {
        std::vector<double> out;
        for (double t = from; t <= to + 1e-9; t += step)
            out.push_back(t);
        return out;
    };
    const std::vector<Case> cases{
        {"a change a second", {every(1, 0, 40)}, {5, 10, 15, 20, 25, 30, 35, 40}},
        {"two changes a second", {every(0.5, 0, 21)}, {5, 10, 15, 20}},
        // After a pause the span starts at the first change again.
        {"two streams", {every(1, 0, 12), every(1, 30, 40)}, {5, 10, 35, 40}},
    };
    desktop.stampReads = true;
    double start = desktop.clock.load();
    for (const auto& c : cases) {
        start += 1000;
        auto& w = desktop.window(7, std::string("Build log, ") + c.name);
        for (const auto& stream : c.streams) {
            for (double t : stream) {
                desktop.clock = start + t;
                {
                    std::lock_guard guard(desktop.mutex);
                    w.label("compiled unit " + std::to_string(t) + " of the build");
                }
                engine->schedule({7, kEditor, "Terminal"}, 60);
            }
            // Within the same-window guard of the last capture, so it stores nothing.
            desktop.clock = start + stream.back() + 0.5;
            capture(7, kEditor, "Terminal");
        }
        std::vector<double> captured;
        auto times = store->prepare("SELECT DISTINCT ts FROM chunks WHERE ts >= ? ORDER BY ts", {start});
        while (times.step())
            captured.push_back(times.real(0) - start);
        EXPECT_EQ(captured, c.captured) << c.name;
    }
    EXPECT_THAT(texts(), ::testing::Contains(::testing::HasSubstr("compiled unit 40.000000 of the build")));
}

TEST_F(CaptureEngineTest, ControlCharactersAndTerminalEscapesAreNeverStored) {
    desktop
        .window(7,
                "\x1b]0;root@host\x07"
                "Build \x1b[1mlog\x1b[0m",
                "https://ci.example.com/run/12\x1b[2J")
        .label("linker \x1b[31mfailed\x1b[0m on step 3\r\n\x1b[2Jdone\x07 \xc2\x9b"
               "6nnow");
    capture(7, "org.mozilla.firefox");
    chat(desktop, 8, "Ann - Signal",
         {{"Ann\x1b[8m", "see \x1b]8;;https://x.test\x1b\\this\x1b]8;;\x1b\\ link"}});
    capture(8, kChat, "Signal");

    std::vector<std::string> stored;
    for (const auto& hit : store->recall().chunks(at(0), at(4e9), 1000)) {
        stored.push_back(hit.snippet);
        stored.push_back(hit.window);
        stored.push_back(hit.sender.value_or(""));
    }
    for (const auto& text : stored)
        for (unsigned char c : text)
            EXPECT_TRUE(c >= 0x20 || c == '\n' || c == '\t') << "control " << int(c) << " in: " << text;
    EXPECT_THAT(stored, ::testing::Contains("linker failed on step 3\ndone now"));
    EXPECT_THAT(stored, ::testing::Contains("Build log"));
    EXPECT_THAT(stored, ::testing::Contains("see this link"));
    EXPECT_EQ(store->scalarInt("SELECT count(*) FROM segments WHERE url = 'https://ci.example.com/run/12'"),
              1);
}

TEST(CaptureEngineMentions, WholeWordsIgnoringCaseAndNeverYou) {
    const std::set<std::string> me{"Zoë", "You", "Al"};
    EXPECT_TRUE(CaptureEngine::mentions("ask zoë about it", me));
    EXPECT_TRUE(CaptureEngine::mentions("ZOË!", me));
    EXPECT_TRUE(CaptureEngine::mentions("thanks al.", me));
    EXPECT_FALSE(CaptureEngine::mentions("also fine", me));
    EXPECT_FALSE(CaptureEngine::mentions("Zoëlla said hi", me));
    EXPECT_FALSE(CaptureEngine::mentions("thank you", me));
    EXPECT_FALSE(CaptureEngine::mentions("anything", {}));
}

} // namespace
