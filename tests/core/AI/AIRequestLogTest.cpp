#include "KivroCore/AI/AIRequestLog.h"

#include "KivroCore/Support/Files.h"

#include "TestEnv.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>
#include <unistd.h>

using namespace kivro;
namespace fs = std::filesystem;

namespace {
std::vector<std::string> lines(const std::string& content) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t feed; (feed = content.find('\n', start)) != std::string::npos; start = feed + 1)
        out.push_back(content.substr(start, feed - start));
    EXPECT_EQ(start, content.size()) << "the last line has no line feed";
    return out;
}
} // namespace

TEST(AIRequestLog, LineHasSortedKeysAndTheBodyAsJson) {
    const TimePoint at = dates::fromUnixSeconds(1765866005.75);
    EXPECT_EQ(AIRequestLog::line(at, "/v1/chat", R"({"z":1,"a":{"y":"ü","b":[2]}})"),
              "{\"at\":\"2025-12-16T06:20:05Z\",\"body\":{\"a\":{\"b\":[2],\"y\":\"ü\"},\"z\":1},"
              "\"endpoint\":\"/v1/chat\"}\n");
    EXPECT_EQ(AIRequestLog::line(at, "/v1/edit", "not json"),
              "{\"at\":\"2025-12-16T06:20:05Z\",\"body\":{},\"endpoint\":\"/v1/edit\"}\n");
}

TEST(AIRequestLog, FirstWriteCreatesPrivateFolderAndFileThenAppends) {
    const fs::path file = test::testHome() / ".local/share/Kivro/ai-requests.jsonl";
    ASSERT_FALSE(fs::exists(file.parent_path()));
    AIRequestLog::append(file, AIRequestLog::line(dates::now(), "/v1/chat", R"({"n":1})"));
    AIRequestLog::append(file, AIRequestLog::line(dates::now(), "/v1/chat", R"({"n":2})"));
    EXPECT_EQ(files::permissions(file.parent_path()), 0700u);
    EXPECT_EQ(files::permissions(file), 0600u);
    auto written = lines(test::readFile(file));
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(nlohmann::json::parse(written[1])["body"]["n"], 2);
}

TEST(AIRequestLog, NarrowsAnOpenLog) {
    const fs::path file = test::makeTempDir() / "ai-requests.jsonl";
    test::writeFile(file, "{}\n");
    ::chmod(file.c_str(), 0644);
    AIRequestLog::append(file, "{}\n");
    EXPECT_EQ(files::permissions(file), 0600u);
}

TEST(AIRequestLog, KeepsTheNewestWholeLinesPastTheCap) {
    const fs::path file = test::makeTempDir() / "ai-requests.jsonl";
    std::string last;
    for (int i = 0; i < 100; ++i) {
        last = "{\"n\":" + std::to_string(i) + ",\"pad\":\"" + std::string(i % 7, 'x') + "\"}\n";
        AIRequestLog::append(file, last, 400, 200);
        ASSERT_LE(fs::file_size(file), 400u);
    }
    const std::string content = test::readFile(file);
    EXPECT_TRUE(content.ends_with(last));
    for (const auto& line : lines(content))
        EXPECT_TRUE(nlohmann::json::accept(line)) << line;
    EXPECT_EQ(files::permissions(file), 0600u);
}

TEST(AIRequestLog, NewestPartStartsAtALine) {
    EXPECT_EQ(AIRequestLog::newestPart("aaa\nbbb\nccc\n", 8), "bbb\nccc\n");
    EXPECT_EQ(AIRequestLog::newestPart("aaa\nbbb\nccc\n", 7), "ccc\n");
    EXPECT_EQ(AIRequestLog::newestPart("aaa\nbbb\nccc\n", 2), "");
    EXPECT_EQ(AIRequestLog::newestPart("short\n", 100), "short\n");
}

TEST(AIRequestLog, AnUnwritablePlaceIsIgnored) {
    const fs::path locked = test::makeTempDir("locked");
    ::chmod(locked.c_str(), 0500);
    EXPECT_NO_THROW(AIRequestLog::append(locked / "Kivro/ai-requests.jsonl", "{}\n"));
    EXPECT_NO_THROW(AIRequestLog::append(locked / "ai-requests.jsonl", "{}\n"));
    if (::geteuid() != 0) { // root writes anywhere
        EXPECT_FALSE(fs::exists(locked / "ai-requests.jsonl"));
    }
}
