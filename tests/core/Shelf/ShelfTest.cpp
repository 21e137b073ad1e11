#include "KivroCore/Shelf/Shelf.h"
#include "KivroCore/Shelf/FileURL.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kivro;

namespace {

TimePoint at(double seconds) {
    return dates::fromReferenceSeconds(seconds);
}

std::vector<std::string> names(const Shelf& shelf) {
    std::vector<std::string> out;
    for (const ShelfItem& item : shelf.items)
        out.push_back(item.name());
    return out;
}

} // namespace

TEST(Shelf, AddingPutsEachFileFirstSoABatchEndsUpReversed) {
    Shelf shelf;
    EXPECT_EQ(shelf.add({"file:///tmp/a.txt", "file:///tmp/b.txt"}, at(10)), 2);
    EXPECT_EQ(names(shelf), (std::vector<std::string>{"b.txt", "a.txt"}));
    EXPECT_EQ(shelf.items[0].added, at(10));
}

TEST(Shelf, ReAddingKeepsTheIdMovesToTheFrontWithTheNewDateAndCountsNothing) {
    Shelf shelf;
    shelf.add({"file:///tmp/a.txt", "file:///tmp/b.txt"}, at(10));
    const std::string id = shelf.items[1].id;
    EXPECT_EQ(shelf.add({"file:///tmp/a.txt"}, at(20)), 0);
    ASSERT_EQ(shelf.items.size(), 2u);
    EXPECT_EQ(shelf.items[0].id, id);
    EXPECT_EQ(shelf.items[0].added, at(20));
    EXPECT_EQ(shelf.items[0].url, "file:///tmp/a.txt");
}

TEST(Shelf, DotAndDotDotComponentsFindTheSameFile) {
    struct Case {
        const char* name;
        const char* url;
    };
    const Case cases[] = {
        {"dot", "file:///tmp/./a.txt"},          {"dot dot", "file:///tmp/x/../a.txt"},
        {"doubled slash", "file:///tmp//a.txt"}, {"localhost", "file://localhost/tmp/a.txt"},
        {"escaped", "file:///tmp/%61.txt"},
    };
    for (const Case& c : cases) {
        Shelf shelf;
        shelf.add({"file:///tmp/a.txt"}, at(1));
        EXPECT_EQ(shelf.add({c.url}, at(2)), 0) << c.name;
        EXPECT_EQ(shelf.items.size(), 1u) << c.name;
    }
    Shelf fresh;
    fresh.add({"file:///tmp/x/../b%20c.txt"}, at(1));
    EXPECT_EQ(fresh.items[0].url, "file:///tmp/b%20c.txt") << "stored standardized";
}

TEST(Shelf, KeepsSixtyAndDropsTheBatchsFirstFiles) {
    std::vector<std::string> urls;
    for (int i = 0; i < 61; ++i)
        urls.push_back("file:///tmp/f" + std::to_string(i));
    Shelf shelf;
    EXPECT_EQ(shelf.add(urls, at(1)), 61);
    ASSERT_EQ(shelf.items.size(), Shelf::capacity);
    EXPECT_EQ(shelf.items.front().name(), "f60");
    EXPECT_EQ(shelf.items.back().name(), "f1") << "f0, the batch's first, is dropped";
}

TEST(Shelf, TenThousandFilesKeepTheNewestSixty) {
    std::vector<std::string> urls;
    for (int i = 0; i < 10'000; ++i)
        urls.push_back("file:///tmp/many/" + std::to_string(i));
    Shelf shelf;
    shelf.add(urls, at(1));
    ASSERT_EQ(shelf.items.size(), 60u);
    EXPECT_EQ(shelf.items.front().name(), "9999");
}

TEST(Shelf, SkipsWhatIsNotALocalFile) {
    Shelf shelf;
    EXPECT_EQ(shelf.add({"https://example.org/a.txt", "file:///tmp/a.txt", "mailto:x@y",
                         "file://other-host/a", "file:relative", ""},
                        at(1)),
              1);
    EXPECT_EQ(names(shelf), std::vector<std::string>{"a.txt"});
}

TEST(Shelf, NamesKeepTheirBytes) {
    Shelf shelf;
    shelf.add({"file:///tmp/line%0Abreak.txt", "file:///tmp/bad%FF.txt"}, at(1));
    EXPECT_EQ(shelf.items[0].name(), "bad\xFF.txt");
    EXPECT_EQ(shelf.items[1].name(), "line\nbreak.txt");
    EXPECT_EQ(fileurl::path(shelf.items[0].url)->native(), "/tmp/bad\xFF.txt");
}

TEST(Shelf, ReplaceRemoveAndPrune) {
    Shelf shelf;
    shelf.add({"file:///tmp/a.txt", "file:///tmp/b.txt", "file:///tmp/c.txt"}, at(1));
    const ShelfItem b = shelf.items[1];

    Shelf unchanged = shelf;
    unchanged.replace("00000000-0000-0000-0000-000000000000", "file:///tmp/z.txt");
    EXPECT_EQ(unchanged, shelf) << "an unknown id changes nothing";

    shelf.replace(b.id, "file:///tmp/./renamed.txt");
    EXPECT_EQ(shelf.items[1].url, "file:///tmp/renamed.txt");
    EXPECT_EQ(shelf.items[1].id, b.id);
    EXPECT_EQ(shelf.items[1].added, b.added);

    shelf.prune([](const std::string& url) { return url != "file:///tmp/c.txt"; });
    EXPECT_EQ(names(shelf), (std::vector<std::string>{"renamed.txt", "a.txt"}));
    shelf.remove(b.id);
    EXPECT_EQ(names(shelf), std::vector<std::string>{"a.txt"});
    shelf.removeAll();
    EXPECT_TRUE(shelf.items.empty());
}

TEST(Shelf, EncodesAndDecodesItsJsonForm) {
    Shelf shelf;
    shelf.add({"file:///tmp/a%20b.txt"}, at(12.5));
    const nlohmann::json json = nlohmann::json::parse(shelf.encode());
    EXPECT_EQ(json["items"][0]["url"], "file:///tmp/a%20b.txt");
    EXPECT_EQ(json["items"][0]["added"], 12.5);
    EXPECT_EQ(json["items"][0]["id"], shelf.items[0].id);
    EXPECT_EQ(Shelf::decode(shelf.encode()), shelf);
}

TEST(Shelf, UndecodableValuesAreRefused) {
    const char* bad[] = {
        "",
        "not json",
        "[]",
        "{}",
        R"({"items": {}})",
        R"({"items": [{"id": "7C6C3C9E-8C0A-4C3B-9D7E-2B8F1E0A4C11", "url": "file:///a"}]})",
        R"({"items": [{"id": "nope", "url": "file:///a", "added": 1}]})",
        R"({"items": [{"id": "7C6C3C9E-8C0A-4C3B-9D7E-2B8F1E0A4C11", "url": 3, "added": 1}]})",
        R"({"items": [{"id": "7C6C3C9E-8C0A-4C3B-9D7E-2B8F1E0A4C11", "url": "file:///a", "added": "x"}]})",
    };
    for (const char* text : bad)
        EXPECT_THROW(Shelf::decode(text), ShelfDecodeError) << text;
    EXPECT_THROW(Shelf::decode(std::string(100'000, '[')), ShelfDecodeError);
    const Shelf lower = Shelf::decode(
        R"({"items": [{"id": "7c6c3c9e-8c0a-4c3b-9d7e-2b8f1e0a4c11", "url": "file:///a", "added": 1}], "x": 1})");
    EXPECT_EQ(lower.items.at(0).id, "7C6C3C9E-8C0A-4C3B-9D7E-2B8F1E0A4C11");
}
