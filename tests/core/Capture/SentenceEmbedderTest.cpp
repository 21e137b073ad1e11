#include "KivroCore/Memory/Recall/SentenceEmbedder.h"

#include "KivroCore/Memory/Recall/VectorMath.h"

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
    EXPECT_EQ(e.vector("the laptop"), e.vector("laptop")) << "the commonest words carry no meaning";
    EXPECT_TRUE(e.vector("the and")) << "a text of nothing else keeps them";
    EXPECT_FALSE(e.id().empty());
}

// The search threshold sits between these two groups: every paraphrase above, every unrelated
// pair below.
TEST(SentenceEmbedder, ParaphrasesScoreAboveTheThresholdAndUnrelatedPairsBelow) {
    constexpr float kThreshold = HashedSentenceEmbedder::kMatchThreshold;
    const std::string block = "The invoice for the new laptop arrived this morning.\n"
                              "Please forward it to accounting before Friday.\n"
                              "The team picnic moves to the park.";
    const std::vector<std::pair<std::string, std::string>> paraphrases{
        {"quarterly budget meeting", "meeting about the quarterly budget"},
        {"invoice for the new laptop", "the laptop invoice"},
        {"flight to Berlin on Monday", "Monday flights to Berlin"},
        {"dentist appointment next week", "appointment with the dentist"},
        {"deploy the release to production", "production release deploy"},
        {"password reset email", "email to reset your password"},
        {"laptop invoice", block},
        {"accounting", block},
        {"picnic in the park", block},
    };
    const std::vector<std::pair<std::string, std::string>> unrelated{
        {"quarterly budget meeting", "my cat likes tuna"},
        {"invoice for the new laptop", "hiking trip in the mountains"},
        {"flight to Berlin on Monday", "recipe for banana bread"},
        {"dentist appointment next week", "football scores tonight"},
        {"deploy the release to production", "birthday party for grandma"},
        {"password reset email", "garden tomatoes are ripe"},
        {"banana bread recipe", block},
        {"the and for with", block},
    };
    for (const auto& [a, b] : paraphrases)
        EXPECT_GE(score(a, b), kThreshold) << a << " / " << b;
    for (const auto& [a, b] : unrelated)
        EXPECT_LT(score(a, b), kThreshold) << a << " / " << b;
}

} // namespace
