#pragma once

#include "KivroCore/Memory/Recall/RecallFormat.h"
#include "KivroCore/Memory/Recall/RecallPlan.h"
#include "KivroCore/Support/Calendar.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kivro::MemoryRecall {

// From when to when (and in which part of the day) records count, and how the span is named.
struct Window {
    std::optional<TimePoint> start;
    TimePoint end;
    std::optional<std::string> part;
    std::string label;

    bool contains(TimePoint date, const Calendar& calendar) const;
    // The logical days the window reaches into, newest first, at most 7.
    std::vector<std::string> days(const Calendar& calendar) const;
    bool operator==(const Window&) const = default;
};

// The window a plan asks for, or none. The labels name days in the format's locale.
std::optional<Window> window(const Plan& plan, TimePoint now, const RecallFormat& format);

// "today", "yesterday", "today to …" or the day's name for a span of day keys.
std::string dayLabel(std::string_view from, std::string_view to, std::string_view today, TimePoint now,
                     const RecallFormat& format);

// Keeps only the records of the apps, sites and chats a plan names (lower-cased copies).
struct Filters {
    std::vector<std::string> apps;
    std::vector<std::string> sites;
    std::vector<std::string> chats;

    Filters() = default;
    explicit Filters(const Plan& plan);

    bool isEmpty() const { return apps.empty() && sites.empty() && chats.empty(); }
    bool matches(std::string_view app, const std::optional<std::string>& domain,
                 const std::optional<std::string>& chat, const std::optional<std::string>& sender) const;
    // " · mail, team", or empty without filters.
    std::string suffix() const;
};

} // namespace kivro::MemoryRecall
