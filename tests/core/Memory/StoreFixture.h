#pragma once

#include "KivroCore/Memory/Store/MemoryStore.h"

#include "TestEnv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace kivro::test {

inline TimePoint at(double unixSeconds) {
    return dates::fromUnixSeconds(unixSeconds);
}

// A read-write store in a fresh product folder, with a clock the test moves.
class StoreTest : public ::testing::Test {
protected:
    StoreTest() : m_folder(makeTempDir("data") / "Kivro"), m_file(m_folder / "memory.sqlite") {}

    void SetUp() override { store = open(false); }

    std::unique_ptr<MemoryStore> open(bool readOnly) {
        return std::make_unique<MemoryStore>(m_file, readOnly, [this] { return at(now); });
    }

    std::int64_t segment(const std::string& app = "Slack", const std::string& window = "general",
                         std::optional<std::string> chat = std::nullopt, double started = 1'700'000'000,
                         std::string bundle = "com.tinyspeck.slackmacgap") {
        return store->capture().beginSegment(bundle, app, window, std::nullopt, chat, at(started));
    }

    // Adds one chunk and returns its id.
    std::int64_t chunk(std::int64_t segmentID, double ts, const std::string& text,
                       std::optional<std::string> sender = std::nullopt, bool fromMe = false) {
        StoreCapture::NewChunk c{at(ts), sender ? "message" : "text", sender, fromMe, text};
        store->capture().addChunks(segmentID, std::span<const StoreCapture::NewChunk>(&c, 1));
        return store->scalarInt("SELECT max(id) FROM chunks");
    }

    const std::filesystem::path& folder() const { return m_folder; }
    const std::filesystem::path& file() const { return m_file; }

    double now = 1'800'000'000;
    std::unique_ptr<MemoryStore> store;

private:
    std::filesystem::path m_folder;
    std::filesystem::path m_file;
};

} // namespace kivro::test
