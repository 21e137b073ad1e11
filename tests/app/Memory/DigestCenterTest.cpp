// The day digests over a real memory store file and a stand-in AI service on 127.0.0.1.
#include "Kivro/Memory/DigestCenter.h"

#include "AIClientFixture.h"

using namespace kivro;
using namespace kivro::test;
using Json = nlohmann::json;
using Answer = FakeAIServer::Answer;

namespace {

// 2026-01-05 10:30 in Berlin (09:30 UTC), a Monday.
constexpr double kNow = 1767605400;
// 2026-01-05 00:00 in Berlin.
constexpr double kMidnight = 1767567600;
constexpr const char* kDay = "2026-01-05";

TimePoint at(double unixSeconds) {
    return dates::fromUnixSeconds(unixSeconds);
}

class DigestCenterTest : public AIClientFixture {
protected:
    void SetUp() override {
        AIClientFixture::SetUp();
        store = std::make_shared<MemoryStore>(makeTempDir("digests") / "memory.sqlite", false);
        center = std::make_unique<DigestCenter>(DigestCenter::Services{
            settings.get(), [this] { return store; }, [] { return true; },
            [this]() -> AIClient& { return *client; }, [] { return at(kNow); },
            [] { return Calendar("Europe/Berlin"); }, [] { return std::string("en"); }});
        // Half an hour in the chat app this morning, so the day has something to summarise.
        const std::int64_t segment =
            store->capture().beginSegment("com.tinyspeck.slackmacgap", "Slack", "Ana Lopez (DM)",
                                          std::nullopt, std::string("Ana Lopez"), at(kMidnight + 8 * 3600));
        for (double offset : {60.0, 1800.0}) {
            const StoreCapture::NewChunk chunk{at(kMidnight + 8 * 3600 + offset), "message", "Ana", false,
                                               "Launch plan for Friday"};
            store->capture().addChunks(segment, std::span<const StoreCapture::NewChunk>(&chunk, 1));
        }
    }

    // Builds the day against `answer`; true when the build ended.
    bool buildWith(const Answer& answer) {
        server.script("/v1/digest", answer);
        center->build(kDay);
        return waitFor([&] { return !center->building(); });
    }

    std::shared_ptr<MemoryStore> store;
    std::unique_ptr<DigestCenter> center;
};

} // namespace

TEST_F(DigestCenterTest, aReplyWithoutUsablePartsOrAFailureBuildsNothing) {
    registerOrFail();
    const std::vector<std::pair<const char*, Answer>> replies = {
        {"a failure", Answer::json(500, {{"message", "Down"}})},
        {"no parts", Answer::json(200, Json::object())},
        {"parts that are no list", Answer::json(200, {{"parts", "morning"}})},
        {"an empty list", Answer::json(200, {{"parts", Json::array()}})},
        {"a part without bullets",
         Answer::json(200, {{"parts", Json::array({{{"part", "morning"}, {"bullets", Json::array()}}})}})},
        {"a bullet that is no text",
         Answer::json(200, {{"parts", Json::array({{{"part", "morning"}, {"bullets", {"Planned", 3}}}})}})},
        {"a part without a name", Answer::json(200, {{"parts", Json::array({{{"bullets", {"Planned"}}}})}})},
    };
    std::size_t asked = 0;
    for (const auto& [name, answer] : replies) {
        ASSERT_TRUE(buildWith(answer)) << name;
        EXPECT_EQ(server.requests("/v1/digest").size(), ++asked) << name;
        EXPECT_FALSE(store->knowledge().hasDigest(kDay)) << name;
        EXPECT_TRUE(center->digests().empty()) << name;
        EXPECT_FALSE(center->lastBuilt().contains(kDay)) << name << ": the day stays unbuilt";
        EXPECT_FALSE(center->text(kDay)) << name;
    }
    const auto tried = settings->dictionaryValue(QStringLiteral("digestTried"));
    ASSERT_TRUE(tried);
    EXPECT_TRUE(tried->contains(kDay)) << "tried again only after the usual wait";

    // The same day with one usable part among unusable ones: that part is stored and the day built.
    ASSERT_TRUE(buildWith(Answer::json(
        200, {{"parts", Json::array({{{"part", "morning"}, {"bullets", {"Planned Friday's launch"}}},
                                     {{"part", "evening"}, {"bullets", Json::array()}}})}})));
    EXPECT_TRUE(store->knowledge().hasDigest(kDay));
    ASSERT_EQ(center->digests().size(), 1u);
    EXPECT_EQ(center->digests()[0].part, "morning");
    EXPECT_TRUE(center->lastBuilt().contains(kDay));
    EXPECT_EQ(center->text(kDay), "- Planned Friday's launch");
}
