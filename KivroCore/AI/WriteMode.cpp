#include "KivroCore/AI/WriteMode.h"

#include "KivroCore/Text/AsciiText.h"
#include "KivroCore/Text/Unicode.h"

namespace kivro {

namespace {
constexpr std::size_t kPrefixCharacters = 2;
constexpr std::size_t kHudMessageCharacters = 14;

// The trimmed value when it asks for an answer: "/k" in any case, then white space or nothing.
// "/kill the process" is an instruction that happens to start with the same letters.
bool asksForAnswer(std::string_view trimmedValue) {
    const std::string prefix = text::characterPrefix(trimmedValue, kPrefixCharacters);
    if (text::lowercased(prefix) != "/k")
        return false;
    const std::string_view rest = trimmedValue.substr(prefix.size());
    return text::isBlank(text::characterPrefix(rest, 1));
}
} // namespace

std::string toString(WriteMode mode) {
    switch (mode) {
    case WriteMode::instruction:
        return "instruction";
    case WriteMode::rewrite:
        return "rewrite";
    case WriteMode::draft:
        return "draft";
    case WriteMode::answer:
        return "answer";
    }
    return "instruction";
}

WriteMode writeModeFor(const FieldSnapshot& snapshot) {
    if (!text::isBlank(snapshot.selection))
        return WriteMode::rewrite;
    const std::string value = text::trimmed(snapshot.value);
    if (asksForAnswer(value))
        return WriteMode::answer;
    return value.empty() ? WriteMode::draft : WriteMode::instruction;
}

std::string writeModeText(WriteMode mode, const FieldSnapshot& snapshot) {
    switch (mode) {
    case WriteMode::instruction:
        return snapshot.value;
    case WriteMode::rewrite:
        return snapshot.selection;
    case WriteMode::draft:
        return {};
    case WriteMode::answer: {
        const std::string value = text::trimmed(snapshot.value);
        const std::string prefix = text::characterPrefix(value, kPrefixCharacters);
        return std::string(text::trimmedSpacesAndTabs(std::string_view(value).substr(prefix.size())));
    }
    }
    return {};
}

bool replacesWholeField(WriteMode mode) {
    return mode == WriteMode::instruction || mode == WriteMode::answer;
}

std::string hudLabel(WriteMode mode) {
    switch (mode) {
    case WriteMode::instruction:
        return "Writing";
    case WriteMode::rewrite:
        return "Rewriting";
    case WriteMode::draft:
        return "Drafting";
    case WriteMode::answer:
        return "Answering";
    }
    return "Writing";
}

nlohmann::json writeRequestBody(WriteMode mode, const FieldSnapshot& snapshot, std::string_view locale) {
    nlohmann::json context = {
        {"app", snapshot.appName},
        {"windowTitle", snapshot.windowTitle},
        {"nearbyText", text::characterSuffix(snapshot.nearbyText, kWriteNearbyCharacters)},
    };
    if (snapshot.url)
        context["url"] = *snapshot.url;
    nlohmann::json body = {
        {"mode", toString(mode)},
        {"text", writeModeText(mode, snapshot)},
        {"context", std::move(context)},
        {"locale", std::string(locale)},
    };
    if (mode == WriteMode::rewrite)
        body["selection"] = snapshot.selection;
    return body;
}

std::string shortHudMessage(std::string_view message) {
    if (text::characterCount(message) <= kHudMessageCharacters)
        return std::string(message);
    return text::characterPrefix(message, kHudMessageCharacters - 1) + "…";
}

} // namespace kivro
