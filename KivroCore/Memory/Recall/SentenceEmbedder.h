#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kivro {

// Turns a sentence into a vector whose dot product with another says how alike their meaning is.
// Equal texts give equal vectors; a query and the stored chunks must use the same embedder, which
// is why every embedder names itself with an id that is kept beside the vectors.
class SentenceEmbedder {
public:
    virtual ~SentenceEmbedder() = default;

    // Changes whenever the vectors it makes change.
    virtual std::string id() const = 0;
    // Nothing when the text holds nothing to embed (no letters or digits).
    virtual std::optional<std::vector<float>> vector(std::string_view text) const = 0;

    // The embedder of this machine: the hashed one below (no trained model ships with the system).
    static const SentenceEmbedder& standard();
};

// Words (without the commonest English ones) and the character trigrams of each word, hashed into 512 signed
// buckets and scaled to unit length. Case and accents are folded first, so "Café" and "cafe" meet; trigrams
// let inflections
// ("meeting", "meetings") share most of their weight. Deterministic across runs and machines.
class HashedSentenceEmbedder final : public SentenceEmbedder {
public:
    static constexpr int kDimensions = 512;
    // The least score of a match: related sentences and a short query against a captured block
    // score above it, unrelated texts (sharing at most hash collisions) below.
    static constexpr float kMatchThreshold = 0.25f;

    std::string id() const override;
    std::optional<std::vector<float>> vector(std::string_view text) const override;
};

} // namespace kivro
