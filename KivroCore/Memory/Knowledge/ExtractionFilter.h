#pragma once

#include "KivroCore/Memory/Capture/CaptureAppKind.h"
#include "KivroCore/Text/Regex.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace kivro {

// Which captured chunks may hold a to-do and are worth a place in an extraction batch: chats and
// mail always, pages with a purchase or form under way or a request in them, code and terminals
// only with "TODO:", and nothing from feed sites.
namespace ExtractionFilter {

inline constexpr std::array<std::string_view, 8> feedSites = {
    "news",        "reddit.com",    "x.com",        "twitter.com",
    "youtube.com", "instagram.com", "facebook.com", "linkedin.com/feed"};
inline constexpr std::array<std::string_view, 15> flowPhrases = {
    "checkout", "payment",        "pay now",           "booking",      "book now",
    "reserve",  "your cart",      "order summary",     "application",  "submit",
    "invoice",  "proceed to pay", "amount to be paid", "confirm your", "complete your"};

// Words that ask for or promise something.
const text::Regex& intent();

bool isCandidate(CaptureAppKind appKind, const std::optional<std::string>& domain, std::string_view text);
// A flow phrase in the lower-cased text.
bool hasFlow(std::string_view text);

} // namespace ExtractionFilter
} // namespace kivro
