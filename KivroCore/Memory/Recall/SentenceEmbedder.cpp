#include "KivroCore/Memory/Recall/SentenceEmbedder.h"

#include "KivroCore/Memory/Recall/VectorMath.h"
#include "KivroCore/Text/Unicode.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>

namespace kivro {

namespace {

// FNV-1a: fixed by definition, so vectors stay the same across builds and machines.
std::uint64_t hash(std::string_view bytes, std::uint64_t seed) {
    std::uint64_t h = 0xcbf29ce484222325ull ^ seed;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    return h;
}

void add(std::vector<float>& v, std::string_view feature, std::uint64_t seed, float weight) {
    const std::uint64_t h = hash(feature, seed);
    const auto bucket = static_cast<std::size_t>(h % HashedSentenceEmbedder::kDimensions);
    // A second bit picks the sign, so unrelated features cancel out instead of piling up.
    v[bucket] += (h >> 63) ? weight : -weight;
}

constexpr float kWordWeight = 1.0f;
constexpr float kTrigramWeight = 0.35f;

std::vector<std::u32string> words(std::string_view text) {
    const icu::UnicodeString folded = text::toUnicode(text::foldedForSearch(text));
    std::vector<std::u32string> out;
    std::u32string current;
    for (int32_t i = 0; i < folded.length();) {
        const UChar32 c = folded.char32At(i);
        i += U16_LENGTH(c);
        if (u_isalnum(c)) {
            current.push_back(static_cast<char32_t>(c));
        } else if (!current.empty()) {
            out.push_back(std::move(current));
            current.clear();
        }
    }
    if (!current.empty())
        out.push_back(std::move(current));
    return out;
}

// Words every sentence has: they would make any two texts look alike.
bool isStopWord(const std::u32string& word) {
    static const std::set<std::u32string> words{
        U"a",   U"an",   U"and",  U"are",   U"as",   U"at",    U"be",    U"but",   U"by",   U"can",  U"do",
        U"for", U"from", U"has",  U"have",  U"he",   U"her",   U"his",   U"i",     U"if",   U"in",   U"is",
        U"it",  U"its",  U"me",   U"my",    U"no",   U"not",   U"of",    U"on",    U"or",   U"our",  U"she",
        U"so",  U"that", U"the",  U"their", U"them", U"then",  U"there", U"these", U"they", U"this", U"to",
        U"was", U"we",   U"were", U"what",  U"when", U"which", U"who",   U"will",  U"with", U"you",  U"your"};
    return words.contains(word);
}

std::string utf8(std::u32string_view s) {
    icu::UnicodeString u;
    for (char32_t c : s)
        u.append(static_cast<UChar32>(c));
    return text::toUtf8(u);
}

} // namespace

const SentenceEmbedder& SentenceEmbedder::standard() {
    static const HashedSentenceEmbedder embedder;
    return embedder;
}

std::string HashedSentenceEmbedder::id() const {
    return "hashed-words-trigrams-512-v2";
}

std::optional<std::vector<float>> HashedSentenceEmbedder::vector(std::string_view text) const {
    const auto all = words(text);
    if (all.empty())
        return std::nullopt;
    std::vector<float> v(kDimensions, 0.0f);
    // A text of nothing but such words keeps them, so it still has a vector.
    const bool anyContent = std::ranges::any_of(all, [](const auto& word) { return !isStopWord(word); });
    for (const auto& word : all) {
        if (anyContent && isStopWord(word))
            continue;
        // Short words carry little meaning of their own ("a", "of", "to").
        const float scale = word.size() <= 2 ? 0.3f : 1.0f;
        add(v, utf8(word), 1, kWordWeight * scale);
        if (word.size() < 3)
            continue;
        const std::u32string padded = U"<" + word + U">";
        for (std::size_t i = 0; i + 3 <= padded.size(); ++i)
            add(v, utf8(std::u32string_view(padded).substr(i, 3)), 2, kTrigramWeight);
    }
    auto unit = VectorMath::normalized(v);
    float norm = 0;
    for (float x : unit)
        norm += x * x;
    if (norm == 0)
        return std::nullopt;
    return unit;
}

} // namespace kivro
