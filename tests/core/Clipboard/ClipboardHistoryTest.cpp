#include "KivroCore/Clipboard/ClipboardHistory.h"
#include "KivroCore/Clipboard/ClipCapture.h"
#include "KivroCore/Clipboard/ClipboardMarkers.h"
#include "KivroCore/Text/Unicode.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>

using namespace kivro;
using Kind = ClipItem::Kind;
using Json = nlohmann::json;

namespace {

ClipItem clip(Kind kind, std::string text, double date = 0, bool pinned = false) {
    ClipItem item;
    item.id = clipids::make();
    item.kind = kind;
    item.text = std::move(text);
    item.date = dates::fromReferenceSeconds(date);
    item.pinned = pinned;
    return item;
}

ClipItem image(std::string digest) {
    ClipItem item = clip(Kind::image, clipids::make() + ".png");
    item.digest = std::move(digest);
    return item;
}

std::vector<std::string> texts(const std::vector<ClipItem>& items) {
    std::vector<std::string> out;
    for (const ClipItem& i : items)
        out.push_back(i.kind == Kind::image ? "<image>" : i.text);
    return out;
}

} // namespace

TEST(ClipboardHistory, RecopyMovesToTheTopKeepingIdAndPinWithTheNewDate) {
    ClipboardHistory history;
    history.record(clip(Kind::text, "A", 1));
    const std::string firstID = history.items[0].id;
    history.togglePin(firstID);
    history.record(clip(Kind::text, "B", 2));
    EXPECT_TRUE(history.record(clip(Kind::text, "A", 3)).empty());
    ASSERT_EQ(texts(history.items), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(history.items[0].id, firstID);
    EXPECT_TRUE(history.items[0].pinned);
    EXPECT_EQ(dates::referenceSeconds(history.items[0].date), 3);

    // Same PNG bytes, other file name: one item.
    history.record(image("ab12"));
    history.record(image("ab12"));
    EXPECT_EQ(history.items.size(), 3u);
    ASSERT_NE(history.item("image:ab12"), nullptr);
    EXPECT_EQ(history.item("text:B")->text, "B");
    EXPECT_EQ(history.item("link:B"), nullptr);
}

TEST(ClipboardHistory, EvictionTakesOnlyUnpinnedItemsOldestFirst) {
    struct Case {
        const char* name;
        bool pinAll;
        const char* newText;
        std::size_t evicted;
        std::size_t size;
        const char* evictedText;
    };
    const Case cases[] = {
        {"200 unpinned: the oldest goes", false, "new", 1, 200, "0"},
        {"200 pinned: the new clip itself goes", true, "new", 1, 200, "new"},
        {"200 pinned, re-copy of one: nothing goes", true, "7", 0, 200, nullptr},
    };
    for (const Case& c : cases) {
        ClipboardHistory history;
        for (int i = 0; i < 200; ++i)
            history.items.insert(history.items.begin(), clip(Kind::text, std::to_string(i), i, c.pinAll));
        auto evicted = history.record(clip(Kind::text, c.newText, 500));
        ASSERT_EQ(evicted.size(), c.evicted) << c.name;
        EXPECT_EQ(history.items.size(), c.size) << c.name;
        if (c.evictedText) {
            EXPECT_EQ(evicted[0].text, c.evictedText) << c.name;
        }
        if (c.evicted == 0) {
            EXPECT_EQ(history.items[0].text, c.newText) << c.name;
            EXPECT_TRUE(history.items[0].pinned) << c.name;
        }
    }
}

TEST(ClipboardHistory, FilteredListsPinnedFirstAndSearchesImagesByTheirWord) {
    ClipboardHistory history;
    history.record(clip(Kind::text, "an Image of a cat"));
    history.record(image("d1"));
    history.record(clip(Kind::link, "https://imagery.example/x", 0, false));
    history.record(clip(Kind::file, "/home/u/IMAGE.png"));
    history.record(clip(Kind::text, "pinned note"));
    history.togglePin(history.items[0].id);
    history.record(clip(Kind::text, "Straße"));
    struct Case {
        const char* query;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"  ",
         {"pinned note", "Straße", "/home/u/IMAGE.png", "https://imagery.example/x", "<image>",
          "an Image of a cat"}},
        {"IMAGE", {"/home/u/IMAGE.png", "https://imagery.example/x", "<image>", "an Image of a cat"}},
        {"\n note\t", {"pinned note"}},
        {"STRASSE", {"Straße"}},
        {"zzz", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(texts(history.filtered(c.query)), c.expected) << c.query;
}

TEST(ClipboardHistory, ClearAndRemoveWorkByIdAndKeepPins) {
    ClipboardHistory history;
    history.record(clip(Kind::text, "a"));
    history.record(clip(Kind::text, "b"));
    history.record(clip(Kind::text, "c"));
    history.togglePin(history.items[1].id);
    auto removed = history.clearUnpinned();
    EXPECT_EQ(texts(removed), (std::vector<std::string>{"c", "a"}));
    EXPECT_EQ(texts(history.items), (std::vector<std::string>{"b"}));
    EXPECT_FALSE(history.remove("00000000-0000-0000-0000-000000000000"));
    EXPECT_EQ(history.remove(history.items[0].id)->text, "b");
    EXPECT_TRUE(history.items.empty());
}

TEST(ClipItem, Previews) {
    struct Case {
        Kind kind;
        std::string text;
        std::string preview;
    };
    const std::string longWord(300, 'x');
    const Case cases[] = {
        {Kind::text, "  \n\n  hello \n\n   world  \n", "hello world"},
        {Kind::link, " https://a.b ", "https://a.b"},
        {Kind::text, longWord, std::string(200, 'x')},
        {Kind::text, std::string(20000, ' ') + "late words", "late words"},
        {Kind::file, "/a/b/report.pdf", "report.pdf"},
        {Kind::file, "/a/one.txt\n/a/two.txt\n/b/three/", "one.txt + 2 more"},
        {Kind::file, "\n\n", ""},
        {Kind::image, "X.png", "Image"},
        // a long file name is cut to the label's length, keeping the count of the others
        {Kind::file, "/a/" + std::string(271, 'n') + ".pdf", std::string(200, 'n')},
        {Kind::file, "/a/" + std::string(271, 'n') + ".pdf\n/b/c", std::string(191, 'n') + " + 1 more"},
        // control characters and terminal escapes never reach the label
        {Kind::text, "\x1b[31mred\x1b[0m alert\x1b]0;title\x07 now\x07", "red alert now"},
        {Kind::file, "/tmp/\x1b[2Jevil\x08.txt", "evil.txt"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(clip(c.kind, c.text).preview(), c.preview) << c.text.substr(0, 40);
}

TEST(ClipboardHistory, DecodesTheSavedFormAndRefusesBadOnesWhole) {
    ClipboardHistory history;
    ClipItem withAll = image("ff00");
    withAll.sourceApp = "Files";
    withAll.date = dates::fromReferenceSeconds(819123456.25);
    history.record(withAll);
    history.record(clip(Kind::text, "plain"));
    history.limit = 30;
    EXPECT_EQ(ClipboardHistory::decode(history.encode()), history);
    const Json saved = Json::parse(history.encode());
    EXPECT_FALSE(saved["items"][0].contains("digest"));
    EXPECT_FALSE(saved["items"][0].contains("sourceApp"));
    EXPECT_EQ(saved["items"][1]["date"], 819123456.25);

    const std::string item =
        R"("id":"a2c5b0f4-8c1e-4a53-9f34-0d1c2e3f4a5b","kind":"text","text":"x","date":1.5)";
    struct Case {
        const char* name;
        std::string json;
        bool decodes;
    };
    const Case cases[] = {
        {"no digest or app, lower-case id", R"({"items":[{)" + item + R"(,"pinned":false}],"limit":200})",
         true},
        {"null digest and app",
         R"({"items":[{)" + item + R"(,"pinned":true,"digest":null,"sourceApp":null}],"limit":5})", true},
        {"no pinned", R"({"items":[{)" + item + R"(}],"limit":200})", false},
        {"unknown kind",
         R"({"items":[{"id":"A2C5B0F4-8C1E-4A53-9F34-0D1C2E3F4A5B","kind":"gif","text":"x","date":1,"pinned":false}],"limit":200})",
         false},
        {"no limit", R"({"items":[]})", false},
        {"limit as text", R"({"items":[],"limit":"200"})", false},
        {"pinned as number", R"({"items":[{)" + item + R"(,"pinned":1}],"limit":200})", false},
        {"app as number", R"({"items":[{)" + item + R"(,"pinned":false,"sourceApp":3}],"limit":200})", false},
        {"truncated", R"({"items":[{)" + item, false},
        {"an array", "[]", false},
        {"deep", std::string(100000, '['), false},
    };
    for (const Case& c : cases) {
        bool decoded = true;
        try {
            ClipboardHistory h = ClipboardHistory::decode(c.json);
            if (c.decodes) {
                EXPECT_EQ(h.items.at(0).id, "A2C5B0F4-8C1E-4A53-9F34-0D1C2E3F4A5B") << c.name;
            }
        } catch (const ClipboardDecodeError&) {
            decoded = false;
        }
        EXPECT_EQ(decoded, c.decodes) << c.name;
    }
}

TEST(ClipboardHistory, AStoredLimitThatWouldEmptyOrUnboundTheHistoryIsClamped) {
    struct Case {
        const char* limit;
        long long read;
    };
    const Case cases[] = {
        {"-5", 200},
        {"0", 200},
        {"1", 1},
        {"30", 30},
        {"10000", 10000},
        {"10001", 10000},
        {"9223372036854775807", 10000},
    };
    for (const Case& c : cases) {
        const std::string bytes = std::string(R"({"items":[],"limit":)") + c.limit + "}";
        EXPECT_EQ(ClipboardHistory::decode(bytes).limit, c.read) << c.limit;
        EXPECT_EQ(ClipboardHistory::salvage(bytes).history.limit, c.read) << c.limit;
    }
    ClipboardHistory history = ClipboardHistory::decode(R"({"items":[],"limit":-5})");
    history.record(clip(Kind::text, "first"));
    EXPECT_TRUE(history.record(clip(Kind::text, "second")).empty());
    EXPECT_EQ(texts(history.items), (std::vector<std::string>{"second", "first"}));
}

TEST(ClipboardHistory, SalvageKeepsEveryItemThatReadsAndTellsOfTheRest) {
    ClipboardHistory history;
    history.record(clip(Kind::text, "older", 1));
    history.record(clip(Kind::link, "https://a.b", 2));
    history.limit = 30;
    Json saved = Json::parse(history.encode());
    const Json good0 = saved["items"][0], good1 = saved["items"][1];
    struct Case {
        const char* name;
        Json json;
        std::vector<std::string> kept;
        long long limit;
        bool damaged;
    };
    const Case cases[] = {
        {"sound", saved, {"https://a.b", "older"}, 30, false},
        {"one item without pinned",
         {{"items", {good0, {{"id", good0["id"]}, {"kind", "text"}, {"text", "x"}, {"date", 1}}, good1}},
          {"limit", 30}},
         {"https://a.b", "older"},
         30,
         true},
        {"an unknown kind and a number",
         {{"items",
           {{{"id", good0["id"]}, {"kind", "gif"}, {"text", "x"}, {"date", 1}, {"pinned", false}}, 7, good1}},
          {"limit", 30}},
         {"older"},
         30,
         true},
        {"no limit", {{"items", {good0}}}, {"https://a.b"}, 200, true},
        {"limit as text", {{"items", {good0}}, {"limit", "30"}}, {"https://a.b"}, 200, true},
    };
    for (const Case& c : cases) {
        const SalvagedClipboardHistory salvaged = ClipboardHistory::salvage(c.json.dump());
        EXPECT_EQ(texts(salvaged.history.items), c.kept) << c.name;
        EXPECT_EQ(salvaged.history.limit, c.limit) << c.name;
        EXPECT_EQ(salvaged.damaged, c.damaged) << c.name;
    }
    for (const char* notAHistory :
         {"", "[]", R"({"items":{},"limit":200})", R"({"limit":200})", "{\"items\":[{"})
        EXPECT_THROW(ClipboardHistory::salvage(notAHistory), ClipboardDecodeError) << notAHistory;
}

TEST(ClipItem, ImageFileNamesOnlyFromUuids) {
    struct Case {
        const char* text;
        bool valid;
    };
    const Case cases[] = {
        {"A2C5B0F4-8C1E-4A53-9F34-0D1C2E3F4A5B.png", true},
        {"../x.png", false},
        {"A2C5B0F4-8C1E-4A53-9F34-0D1C2E3F4A5B.png/..", false},
        {"/etc/A2C5B0F4-8C1E-4A53-9F34-0D1C2E3F4A5B.png", false},
        {"A2C5B0F4-8C1E-4A53-9F34-0D1C2E3F4A5B.PNG", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(clip(Kind::image, c.text).imageFileName().has_value(), c.valid) << c.text;
    EXPECT_FALSE(clip(Kind::text, cases[0].text).imageFileName());
}

TEST(ClipCapture, ClassifiesWhatWasCopied) {
    struct Case {
        const char* text;
        std::optional<Kind> kind;
    };
    const Case cases[] = {
        {" https://a.b ", Kind::link},
        {"HTTPS://A.B", Kind::link},
        {"http://a.b/c?d=e#f", Kind::link},
        {"https://a.b https://c.d", Kind::text},
        {"ftp://a.b/x", Kind::text},
        {"mailto:yuki@a.b", Kind::text},
        {"https:", Kind::link},
        {"   \n\t ", std::nullopt},
        {"", std::nullopt},
        {"plain words", Kind::text},
        {"https://a.b/\x01", Kind::text},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClipCapture::textKind(c.text), c.kind) << c.text;
}

TEST(ClipCapture, FilesOnlyFromLocalFileUrls) {
    struct Case {
        const char* uriList;
        std::optional<std::string> paths;
    };
    const Case cases[] = {
        {"file:///home/u/a%20b.txt\r\nfile:///tmp/c\r\n", "/home/u/a b.txt\n/tmp/c"},
        {"# comment\nfile://localhost/x\n", "/x"},
        {"file:///a\nhttps://a.b/\n", std::nullopt},
        {"https://a.b/", std::nullopt},
        {"file://server/share/x", std::nullopt},
        {"file:///a%00b", std::nullopt},
        {"file:///bad%zz", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClipCapture::filePaths(c.uriList), c.paths) << c.uriList;
}

TEST(ClipCapture, ALongFileListKeepsTheWholePathsThatFitInTheTextLimit) {
    // n lines of "file://<prefix>NNNNNN.txt" and, when given, one more line after them.
    const auto list = [](int n, const std::string& prefix, const std::string& last = {}) {
        std::string uris, paths;
        for (int i = 0; i < n; ++i) {
            const std::string number = std::to_string(i);
            const std::string path = prefix + std::string(6 - number.size(), '0') + number + ".txt";
            uris += "file://" + path + "\r\n";
            paths += (i ? "\n" : "") + path;
        }
        return std::pair(uris + last, paths);
    };
    const auto [files, allPaths] = list(100'000, "/home/u/f");
    // "é" written as e and a combining acute: one character of three bytes.
    const auto [accents, accentPaths] = list(30'000, "/e\xCC\x81/");
    struct Case {
        const char* name;
        std::string uriList;
        std::optional<std::size_t> keptPaths; // of the list's paths, from the first
    };
    const Case cases[] = {
        // Each line is 19 characters and a line break: 2,500 lines end at character 49,999.
        {"100,000 files", files, 2'500},
        {"accented names, counted as characters", accents, 3'571},
        {"a web address after them", list(100'000, "/home/u/f", "https://a.b/\r\n").first, std::nullopt},
        {"exactly the limit", "file:///" + std::string(49'999, 'a'), 1},
    };
    for (const Case& c : cases) {
        const std::optional<std::string> kept = ClipCapture::filePaths(c.uriList);
        ASSERT_EQ(kept.has_value(), c.keptPaths.has_value()) << c.name;
        if (!kept)
            continue;
        EXPECT_LE(text::characterCount(*kept), ClipItem::maxTextCharacters) << c.name;
        EXPECT_EQ(static_cast<std::size_t>(std::count(kept->begin(), kept->end(), '\n')) + 1, *c.keptPaths)
            << c.name;
        const std::string& whole = c.uriList == accents ? accentPaths : allPaths;
        if (c.uriList == files || c.uriList == accents) {
            EXPECT_EQ(whole.substr(0, kept->size() + 1), *kept + "\n") << c.name << ": whole paths, in order";
        }
    }
    // One path longer than the limit is cut to it, as a text would be.
    EXPECT_EQ(ClipCapture::filePaths("file:///" + std::string(60'000, 'a')), "/" + std::string(49'999, 'a'));
}

TEST(ClipCapture, KeptTextIsValidAndCutToFiftyThousandCharacters) {
    EXPECT_EQ(ClipCapture::keptText(std::string(60000, 'a')).size(), 50000u);
    std::string accents;
    for (int i = 0; i < 60000; ++i)
        accents += "e\xCC\x81"; // e and a combining acute: one character, three bytes
    EXPECT_EQ(ClipCapture::keptText(accents).size(), 150000u);
    EXPECT_EQ(ClipCapture::keptText("ok\xff\xfe!"), "ok\xEF\xBF\xBD\xEF\xBF\xBD!");
    // 100 MB: only the head is looked at.
    std::string huge(100u << 20, 'z');
    EXPECT_EQ(ClipCapture::keptText(huge).size(), 50000u);
}

TEST(ClipboardMarkers, TheConcealedOfferIsItselfConcealed) {
    std::vector<std::string> types{"text/plain"};
    std::map<std::string, std::string> data;
    for (const auto& [type, bytes] : ClipboardMarkers::concealedOffer()) {
        types.push_back(type);
        data[type] = bytes;
    }
    auto read = [&](std::string_view type) -> std::optional<std::string> {
        auto it = data.find(std::string(type));
        return it == data.end() ? std::nullopt : std::optional(it->second);
    };
    EXPECT_TRUE(ClipboardMarkers::isConcealed(types, read));

    struct Case {
        std::vector<std::string> types;
        std::optional<std::string> hint;
        bool concealed;
    };
    const Case cases[] = {
        {{"text/plain", "org.nspasteboard.TransientType"}, {}, true},
        {{"org.nspasteboard.AutoGeneratedType"}, {}, true},
        {{"com.agilebits.onepassword", "text/plain"}, {}, true},
        {{"de.petermaurer.TransientPasteboardType"}, {}, true},
        {{"text/plain", "x-kde-passwordManagerHint"}, "secret", true},
        {{"text/plain", "x-kde-passwordManagerHint"}, std::nullopt, true},
        {{"text/plain", "x-kde-passwordManagerHint"}, "public", false},
        {{"text/plain", "org.nspasteboard.concealedtype"}, {}, false},
        {{"text/plain", "image/png"}, {}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClipboardMarkers::isConcealed(c.types, [&](std::string_view) { return c.hint; }),
                  c.concealed)
            << c.types.back();
}
