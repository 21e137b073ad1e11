#pragma once

#include "KivroCore/Memory/Knowledge/DayDigest.h"
#include "KivroCore/Memory/Recall/SegmentSummary.h"
#include "KivroCore/Support/Calendar.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kivro::DigestRules {

inline constexpr double kTickSeconds = 900;
inline constexpr double kRetrySeconds = 10800; // a day is tried at most once in 3 hours
inline constexpr double kKeepSeconds = 604800; // "digestTried"/"digestBuilt" keep 7 days
inline constexpr double kMinPartMinutes = 3.0;
inline constexpr std::size_t kSegmentsPerPart = 40;
inline constexpr std::size_t kSummaryCharacters = 260;
inline constexpr std::size_t kWindowCharacters = 120;
inline constexpr std::size_t kTotalCharacters = 7499;
inline constexpr int kExcerptCharacters = 300;
inline constexpr int kSegmentLimit = 400;
inline constexpr int kSourceExcerptCharacters = 140;

// Day key → the last attempt or build.
using Dates = std::map<std::string, TimePoint, std::less<>>;

// A settings dictionary of day key → date; anything else reads as empty, a member that is not a
// date is left out. `readDate` reads one value in the settings store's date form.
Dates readDates(const nlohmann::json& dictionary,
                const std::function<std::optional<TimePoint>(const nlohmann::json&)>& readDate);
// Drops what is not later than `now` minus 7 days.
void prune(Dates& dates, TimePoint now);

// Which day a tick builds, if any: yesterday from 05:00 while it has no digest, today after
// 21:00 when it was not built in the last 3 hours; nothing from 00:00 to 04:59.
std::optional<std::string> dayToBuild(TimePoint now, const Calendar& calendar,
                                      const std::function<bool(const std::string& day)>& hasDigest,
                                      const Dates& tried, const Dates& built);
bool canTry(std::string_view day, const Dates& tried, TimePoint now);

// The "/v1/digest" body for a day's visits (in order of start), or nothing when no part has 3
// minutes of visits. `parts` tells how many part objects it holds.
struct Request {
    nlohmann::json body;
    int parts = 0;
};
std::optional<Request> request(std::string_view day, std::span<const SegmentSummary> segments,
                               const Calendar& calendar, std::string_view locale);

// The digests a reply gives; an element without a text "part" and a non-empty list of text
// "bullets" is skipped.
std::vector<DayDigest> readReply(const nlohmann::json& reply, std::string_view day, TimePoint created);

// The day's bullets as "- " lines, morning first; nothing without bullets.
std::optional<std::string> text(std::span<const DayDigest> digests, std::string_view day);

// The visits that started in one part of the day, in order of start.
std::vector<SegmentSummary> inPart(std::vector<SegmentSummary> segments, std::string_view part,
                                   const Calendar& calendar);

} // namespace kivro::DigestRules
