// Captured screen text: a secret planted between any two texts comes out masked, also with a
// character that shows nothing (a zero-width space, a joiner, a direction mark) inside it or right
// after it, and masking never crashes. The first byte picks the secret's kind, the second its
// characters and where such a character goes and which, the rest splits into the texts before
// and after it.
#include "FuzzCheck.h"

#include "KivroCore/Memory/Capture/Redactor.h"
#include "KivroCore/Text/Regex.h"
#include "KivroCore/Text/Unicode.h"

#include <array>

namespace {

constexpr std::array<std::string_view, 9> invisibles{"\u200B", "\u200D", "\u2060", "\uFEFF", "\u00AD",
                                                     "\u034F", "\u200E", "\u2066", "\u200F"};

constexpr std::string_view alnum = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::string_view upperDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr std::string_view urlSafe = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-";
constexpr std::string_view hex = "0123456789abcdef";

struct Shape {
    std::string_view prefix;
    std::string_view alphabet;
    std::size_t length;
};

// Fixed-prefix tokens whose whole text must disappear.
constexpr std::array<Shape, 10> shapes{{
    {"ghp_", alnum, 36},
    {"github_pat_", alnum, 82},
    {"AKIA", upperDigits, 16},
    {"glpat-", alnum, 20},
    {"hf_", alnum, 34},
    {"sk-", alnum, 48},
    {"7351928406:AA", urlSafe, 33},
    {"dop_v1_", hex, 64},
    {"shpat_", hex, 32},
    {"whsec_", alnum, 32},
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
    // None, or one of the invisible characters inside the token or right after it.
    std::string planted = token;
    if (const unsigned choice = data[1] % 3; choice > 0)
        planted.insert(choice == 1 ? 1 + data[1] % (token.size() - 1) : token.size(),
                       invisibles[(data[1] / 3) % invisibles.size()]);
    auto rest = fuzz::text(data + 2, size - 2);
    auto cut = rest.size() / 2;
    std::string text =
        std::string(rest.substr(0, cut)) + "\n" + planted + "\n" + std::string(rest.substr(cut));
    try {
        // Counted, so that a copy of the token the input itself holds (glued to a word) is no failure;
        // as a reader sees the text, without the characters that show nothing.
        FUZZ_CHECK(occurrences(text::withoutInvisibles(Redactor::redact(text)), token) <=
                   occurrences(text::withoutInvisibles(rest), token));
        (void)Redactor::redact(rest);
        (void)Redactor::redactURL(rest);
    } catch (const text::RegexError&) {
        // Text built to make the patterns run without end is refused, never stored.
    }
    return 0;
}
