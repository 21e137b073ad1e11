#include "Kivro/Platform/linux/PocketSphinxEngines.h"

#include "SpokenPhrase.h"

#include <gtest/gtest.h>

using namespace kivro;
using namespace kivro::test;

namespace {

std::string joined(const std::vector<std::string>& texts) {
    std::string out;
    for (const auto& t : texts)
        out += (out.empty() ? "" : " ") + t;
    return out;
}

class PocketSphinxEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto model = engines.packagedModel();
        ASSERT_TRUE(model) << "pocketsphinx-en-us is not installed";
        engine = engines.load(*model);
    }
    PocketSphinxEngines engines;
    std::unique_ptr<SpeechEngine> engine;
};

} // namespace

TEST_F(PocketSphinxEngineTest, HearsASpokenPhrase) {
    const auto samples = wavSamples(spokenWav(kPhrase));
    ASSERT_GT(samples.size(), 16000u);
    EXPECT_EQ(joined(engine->transcribe(samples, {})), kPhrase);
    std::vector<float> noise(16000);
    for (std::size_t i = 0; i < noise.size(); ++i)
        noise[i] = (i * 7919 % 401) / 10000.0f - 0.02f;
    (void)engine->transcribe(noise, {}); // as dictation warms the engine up
    SpeechOptions english;
    english.language = "en";
    EXPECT_EQ(joined(engine->transcribe(samples, english)), kPhrase) << "the decoder is reusable";
}

TEST_F(PocketSphinxEngineTest, QuietAndBadSamplesGiveNoWords) {
    EXPECT_EQ(joined(engine->transcribe(std::vector<float>(16000, 0.0f), {})), "");
    EXPECT_EQ(joined(engine->transcribe({}, {})), "");
    EXPECT_EQ(joined(engine->transcribe({0.5f}, {})), "");
    std::vector<float> bad(8000, std::numeric_limits<float>::quiet_NaN());
    bad.resize(16000, std::numeric_limits<float>::infinity());
    EXPECT_NO_THROW(engine->transcribe(bad, {}));
}

TEST_F(PocketSphinxEngineTest, AnotherLanguageFailsWithItsName) {
    SpeechOptions german;
    german.language = "de";
    try {
        engine->transcribe(std::vector<float>(16000, 0.0f), german);
        FAIL() << "no failure";
    } catch (const SpeechError& e) {
        EXPECT_STREQ(e.what(), "No speech model for German on this computer.");
    }
}

TEST(PocketSphinxEngines, AFolderWithoutAModelIsRefused) {
    PocketSphinxEngines engines;
    const auto empty = makeTempDir("empty");
    EXPECT_FALSE(PocketSphinxEngines::isModel(empty));
    EXPECT_THROW(engines.load(empty), SpeechError);
    EXPECT_EQ(PocketSphinxEngines::toPcm16({1.0f, -2.0f, std::numeric_limits<float>::infinity(), 0.5f}),
              (std::vector<short>{32767, -32767, 0, 16384}));
}
