#include "KivroCore/Memory/Knowledge/DigestRules.h"

#include "KivroCore/Memory/DayParts.h"
#include "KivroCore/Text/Unicode.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace kivro::DigestRules {

namespace {

using Json = nlohmann::json;
using Seconds = std::chrono::duration<double>;

TimePoint distantPast() {
    return dates::fromUnixSeconds(-1e12);
}

TimePoint entry(const Dates& dates, std::string_view day) {
    auto found = dates.find(day);
    return found == dates.end() ? distantPast() : found->second;
}

} // namespace

Dates readDates(const Json& dictionary,
                const std::function<std::optional<TimePoint>(const Json&)>& readDate) {
    Dates out;
    if (!dictionary.is_object())
        return out;
    for (const auto& [key, value] : dictionary.items())
        if (auto date = readDate(value))
            out.emplace(key, *date);
    return out;
}

void prune(Dates& dates, TimePoint now) {
    TimePoint cutoff = now - Seconds(kKeepSeconds);
    std::erase_if(dates, [&](const auto& pair) { return !(pair.second > cutoff); });
}

bool canTry(std::string_view day, const Dates& tried, TimePoint now) {
    return (now - entry(tried, day)).count() > kRetrySeconds;
}

std::optional<std::string> dayToBuild(TimePoint now, const Calendar& calendar,
                                      const std::function<bool(const std::string& day)>& hasDigest,
                                      const Dates& tried, const Dates& built) {
    int hour = calendar.components(now).hour;
    if (hour <= 4)
        return std::nullopt;
    std::string today = DayParts::dayKey(now, calendar);
    std::string yesterday = DayParts::dayKey(now - Seconds(86400), calendar);
    if (!hasDigest(yesterday) && canTry(yesterday, tried, now))
        return yesterday;
    if (hour > 20 && canTry(today, tried, now) && entry(built, today) < now - Seconds(kRetrySeconds))
        return today;
    return std::nullopt;
}

std::optional<Request> request(std::string_view day, std::span<const SegmentSummary> segments,
                               const Calendar& calendar, std::string_view locale) {
    std::map<std::string, std::vector<const SegmentSummary*>, std::less<>> byPart;
    for (const SegmentSummary& segment : segments)
        byPart[DayParts::part(segment.started, calendar)].push_back(&segment);
    std::size_t total = 0;
    Json parts = Json::array();
    for (std::string_view part : DayParts::order) {
        auto found = byPart.find(part);
        if (found == byPart.end())
            continue;
        std::vector<const SegmentSummary*> chosen = found->second;
        double sum = 0;
        for (const SegmentSummary* segment : chosen)
            sum += segment->minutes();
        if (sum < kMinPartMinutes)
            continue;
        std::stable_sort(chosen.begin(), chosen.end(), [](const SegmentSummary* a, const SegmentSummary* b) {
            return a->minutes() > b->minutes();
        });
        if (chosen.size() > kSegmentsPerPart)
            chosen.resize(kSegmentsPerPart);
        Json objects = Json::array();
        for (const SegmentSummary* segment : chosen) {
            std::string summary = text::characterPrefix(segment->excerpt, kSummaryCharacters);
            std::size_t length = text::characterCount(summary);
            if (total + length > kTotalCharacters)
                break;
            total += length;
            Json object = {{"app", segment->app},
                           {"minutes", static_cast<long long>(std::round(segment->minutes()))},
                           {"summary", summary}};
            if (!segment->window.empty())
                object["window"] = text::characterPrefix(segment->window, kWindowCharacters);
            if (segment->chat)
                object["chat"] = *segment->chat;
            if (segment->domain)
                object["url_domain"] = *segment->domain;
            objects.push_back(std::move(object));
        }
        if (!objects.empty())
            parts.push_back({{"part", part}, {"segments", std::move(objects)}});
    }
    if (parts.empty())
        return std::nullopt;
    int count = static_cast<int>(parts.size());
    return Request{{{"day", day}, {"parts", std::move(parts)}, {"locale", locale}}, count};
}

std::vector<DayDigest> readReply(const Json& reply, std::string_view day, TimePoint created) {
    std::vector<DayDigest> out;
    if (!reply.is_object())
        return out;
    auto parts = reply.find("parts");
    if (parts == reply.end() || !parts->is_array())
        return out;
    auto textList = [](const Json& value) -> std::optional<std::vector<std::string>> {
        if (!value.is_array())
            return std::nullopt;
        std::vector<std::string> list;
        for (const Json& member : value) {
            if (!member.is_string())
                return std::nullopt;
            list.push_back(member.get<std::string>());
        }
        return list;
    };
    for (const Json& element : *parts) {
        if (!element.is_object())
            continue;
        auto part = element.find("part");
        auto bullets = element.find("bullets");
        if (part == element.end() || !part->is_string() || bullets == element.end())
            continue;
        auto bulletList = textList(*bullets);
        if (!bulletList || bulletList->empty())
            continue;
        std::vector<std::string> apps;
        if (auto found = element.find("apps"); found != element.end())
            apps = textList(*found).value_or(std::vector<std::string>{});
        out.push_back(DayDigest{std::string(day), part->get<std::string>(), std::move(*bulletList),
                                std::move(apps), created});
    }
    return out;
}

std::optional<std::string> text(std::span<const DayDigest> digests, std::string_view day) {
    std::string out;
    for (const DayDigest& digest : digests) {
        if (digest.day != day)
            continue;
        for (const std::string& bullet : digest.bullets) {
            if (!out.empty())
                out += '\n';
            out += "- " + bullet;
        }
    }
    if (out.empty())
        return std::nullopt;
    return out;
}

std::vector<SegmentSummary> inPart(std::vector<SegmentSummary> segments, std::string_view part,
                                   const Calendar& calendar) {
    std::erase_if(segments,
                  [&](const SegmentSummary& s) { return DayParts::part(s.started, calendar) != part; });
    return segments;
}

} // namespace kivro::DigestRules
