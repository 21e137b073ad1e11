#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kivro {

// A named set of colours that repaints the pet, and its "tukskin" document: one JSON object.
// Colour texts are kept exactly as written; validation checks them and never rewrites them.
struct PetSkin {
    static constexpr int currentFormat = 1;
    // Without the dot.
    static constexpr std::string_view fileExtension = "tukskin";

    // A skin that breaks a rule; what() is the text the user reads.
    class SkinError final : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
        bool operator==(const SkinError& other) const { return std::string_view(what()) == other.what(); }
    };
    // Bytes that are not a skin document at all; what() says why.
    class ReadError final : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };
    // A skin whose texts cannot be written as JSON (bytes that are not UTF-8).
    class WriteError final : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    struct Rgb {
        double red = 0;
        double green = 0;
        double blue = 0;
        bool operator==(const Rgb&) const = default;
    };

    // What a new skin is made of; an absent id becomes the slug of the name as given.
    struct Fields {
        std::optional<std::string> id = std::nullopt;
        std::string name = {};
        std::optional<std::string> author = std::nullopt;
        std::string bodyTop = {};
        std::string bodyBottom = {};
        std::optional<std::string> face = std::nullopt;
        std::optional<std::string> cheeks = std::nullopt;
        std::optional<std::string> glow = std::nullopt;
    };

    std::optional<std::int64_t> format;
    std::string id;
    std::string name;
    std::optional<std::string> author;
    std::string bodyTop;
    std::string bodyBottom;
    std::optional<std::string> face;
    std::optional<std::string> cheeks;
    std::optional<std::string> glow;

    PetSkin() = default;
    // A skin of the current format.
    explicit PetSkin(Fields fields);

    bool operator==(const PetSkin&) const = default;

    // A checked and tidied copy (trimmed name, id made a slug, author cut to 40 characters);
    // throws SkinError at the first broken rule.
    PetSkin validated() const;
    // Reads a skin document and validates it; throws ReadError or SkinError.
    static PetSkin decode(std::string_view bytes);
    // The document as written to a file: members sorted by key, one per line, two spaces of
    // indentation, " : " between key and value, "/" written as "\/", absent members left out.
    // Throws WriteError. Does not validate.
    std::string encoded() const;

    // Lower-case ASCII letters, digits and single "-", at most 40 characters, never ending in
    // "-"; "skin" when nothing is left.
    static std::string slug(std::string_view text);
    // "#RRGGBB" or "RRGGBB", either case, blanks and tabs around allowed; else nothing.
    static std::optional<Rgb> rgb(const std::optional<std::string>& text);
    // "#RRGGBB"; each component is clamped to 0...1 first.
    static std::string hex(double red, double green, double blue);

    // The six skins that ship with the program, in menu order. Their ids are stored as the
    // pet's skin and never change.
    static const std::vector<PetSkin>& builtIn();
};

} // namespace kivro

template <> struct std::hash<kivro::PetSkin> {
    std::size_t operator()(const kivro::PetSkin& skin) const noexcept;
};
