#include "KivroCore/Memory/SentenceEmbedder.h"

#include "KivroCore/Memory/VectorMath.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kivro;

namespace {

float score(const std::string& a, const std::string& b) {
    const auto& e = SentenceEmbedder::standard();
    return VectorMath::dot(*e.vector(a), *e.vector(b));
}

TEST(SentenceEmbedder, EqualTextsGiveEqualUnitVectors) {
    const auto& e = SentenceEmbedder::standard();
    const std::vector<std::string> texts{"Meeting with Ann on Friday", "x", "Café ☕ 42",
                                         std::string(5000, 'w')};
    for (const auto& text : texts) {
        auto a = e.vector(text);
        auto b = e.vector(text);
        ASSERT_TRUE(a) << text;
        EXPECT_EQ(a, b);
        EXPECT_EQ(a->size(), 512u);
        float norm = 0;
        for (float x : *a)
            norm += x * x;
        EXPECT_NEAR(std::sqrt(norm), 1.0f, 1e-5f) << text;
    }
    EXPECT_FALSE(e.vector(""));
    EXPECT_FALSE(e.vector("  ... !!! —  "));
    EXPECT_EQ(e.vector("CAFÉ"), e.vector("cafe")) << "case and accents are folded";
    EXPECT_FALSE(e.id().empty());
}

// The search threshold sits between these two groups: every paraphrase above, every unrelated
// pair below.
TEST(SentenceEmbedder, ParaphrasesScoreAboveTheThresholdAndUnrelatedPairsBelow) {
    constexpr float kThreshold = 0.30f;
    const std::vector<std::pair<std::string, std::string>> paraphrases{
        {"quarterly budget meeting", "meeting about the quarterly budget"},
        {"invoice for the new laptop", "the laptop invoice"},
        {"flight to Berlin on Monday", "Monday flights to Berlin"},
        {"dentist appointment next week", "appointment with the dentist"},
        {"deploy the release to production", "production release deploy"},
        {"password reset email", "email to reset your password"},
    };
    const std::vector<std::pair<std::string, std::string>> unrelated{
        {"quarterly budget meeting", "my cat likes tuna"},
        {"invoice for the new laptop", "hiking trip in the mountains"},
        {"flight to Berlin on Monday", "recipe for banana bread"},
        {"dentist appointment next week", "football scores tonight"},
        {"deploy the release to production", "birthday party for grandma"},
        {"password reset email", "garden tomatoes are ripe"},
    };
    for (const auto& [a, b] : paraphrases)
        EXPECT_GE(score(a, b), kThreshold) << a << " / " << b;
    for (const auto& [a, b] : unrelated)
        EXPECT_LT(score(a, b), kThreshold) << a << " / " << b;
}

} // namespace
