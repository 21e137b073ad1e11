#pragma once

#include "KivroCore/Memory/Knowledge/DigestRules.h"
#include "KivroCore/Memory/Recall/RecallRun.h"
#include "KivroCore/Memory/Store/MemoryStore.h"

#include "TestEnv.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace kivro::test {

// 15:00 on Wednesday 16 December 2026 in Europe/Berlin.
inline constexpr double kRecallNow = 1797429600;

inline TimePoint unix(double seconds) {
    return dates::fromUnixSeconds(seconds);
}

// The memory of tests/fixtures/recall.sql, written by the sqlite3 tool into a fresh store, read
// with a fixed now in en_US and Europe/Berlin.
class RecallFixture : public ::testing::Test {
protected:
    void SetUp() override {
        file = makeTempDir("recall") / "memory.sqlite";
        MemoryStore(file, false).waitForPurge();
        std::string command = "sqlite3 '" + file.string() + "' < '" +
                              (sourceDir() / "tests/fixtures/recall.sql").string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        store = std::make_unique<MemoryStore>(file, false, [] { return unix(kRecallNow); });
        digests = store->knowledge().digests("2026-11-16");
    }

    MemoryRecall::Context context() const {
        MemoryRecall::Context out{unix(kRecallNow), RecallFormat(Calendar("Europe/Berlin"), "en_US"),
                                  std::nullopt,     todos,
                                  nullptr,          nullptr};
        out.digestText = [this](const std::string& day) { return DigestRules::text(digests, day); };
        out.meaningSearch = [this](std::string_view query, int limit) {
            meaningQueries.emplace_back(query);
            return std::vector<MemoryHit>(
                meaningHits.begin(), meaningHits.begin() + std::min<std::size_t>(meaningHits.size(), limit));
        };
        return out;
    }

    std::filesystem::path file;
    std::unique_ptr<MemoryStore> store;
    std::vector<DayDigest> digests;
    std::vector<MemoryTodo> todos;
    std::vector<MemoryHit> meaningHits;
    mutable std::vector<std::string> meaningQueries;
};

// Compares `actual` with tests/core/Recall/golden/<name>.txt; KIVRO_UPDATE_GOLDEN=1 rewrites the
// file instead, for review in the diff.
inline void expectGolden(const std::string& name, const std::string& actual) {
    std::filesystem::path path = sourceDir() / "tests/core/Recall/golden" / (name + ".txt");
    const char* update = std::getenv("KIVRO_UPDATE_GOLDEN");
    if (update && std::string(update) == "1") {
        writeFile(path, actual);
        return;
    }
    ASSERT_TRUE(std::filesystem::exists(path))
        << "missing golden file " << path << " (KIVRO_UPDATE_GOLDEN=1 writes it)";
    EXPECT_EQ(readFile(path), actual) << "golden " << name << " differs";
}

inline std::string render(const std::vector<RecallItem>& items) {
    std::string out;
    for (const RecallItem& item : items)
        out += "=== " + item.source + "\n" + item.text + "\n\n";
    return out;
}

} // namespace kivro::test
