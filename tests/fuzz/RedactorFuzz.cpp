// Captured screen text: a secret planted between any two texts comes out masked, and masking
// never crashes. The first byte picks the secret's kind, the next bytes its characters, the rest
// splits into the texts before and after it.
#include "FuzzCheck.h"

#include "KivroCore/Memory/Redactor.h"
#include "KivroCore/Text/Regex.h"

#include <array>

namespace {

constexpr std::string_view alnum = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::string_view upperDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

struct Shape {
    std::string_view prefix;
    std::string_view alphabet;
    std::size_t length;
};

// Fixed-prefix tokens whose whole text must disappear.
constexpr std::array<Shape, 6> shapes{{
    {"ghp_", alnum, 36},
    {"github_pat_", alnum, 82},
    {"AKIA", upperDigits, 16},
    {"glpat-", alnum, 20},
    {"hf_", alnum, 34},
    {"sk-", alnum, 48},
}};

std::size_t occurrences(std::string_view text, std::string_view token) {
    std::size_t count = 0;
    for (auto at = text.find(token); at != std::string_view::npos; at = text.find(token, at + 1))
        ++count;
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    using namespace kivro;
    if (size < 2)
        return 0;
    const Shape& shape = shapes[data[0] % shapes.size()];
    std::string token(shape.prefix);
    for (std::size_t i = 0; i < shape.length; ++i)
        token += shape.alphabet[(data[1] + i * 7 + (i < size ? data[i % size] : 0)) % shape.alphabet.size()];
    auto rest = fuzz::text(data + 2, size - 2);
    auto cut = rest.size() / 2;
    std::string text = std::string(rest.substr(0, cut)) + "\n" + token + "\n" + std::string(rest.substr(cut));
    try {
        // Counted, so that a copy of the token the input itself holds (glued to a word) is no failure.
        FUZZ_CHECK(occurrences(Redactor::redact(text), token) <= occurrences(rest, token));
        (void)Redactor::redact(rest);
        (void)Redactor::redactURL(rest);
    } catch (const text::RegexError&) {
        // Text built to make the patterns run without end is refused, never stored.
    }
    return 0;
}
