#include "KivroCore/Memory/Recall/RecallWindow.h"

#include "KivroCore/Memory/DayParts.h"
#include "KivroCore/Text/Unicode.h"

#include <algorithm>
#include <chrono>

namespace kivro::MemoryRecall {

namespace {

using Seconds = std::chrono::duration<double>;

std::string partSuffix(const Plan& plan) {
    return plan.part ? " " + *plan.part : std::string();
}

std::string one(std::string_view key, std::string_view today, TimePoint now, const RecallFormat& format) {
    if (key == today)
        return "today";
    if (key == DayParts::dayKey(now - Seconds(86400), format.calendar()))
        return "yesterday";
    auto range = DayParts::range(key, format.calendar());
    if (!range)
        return std::string(key);
    return format.dayName(range->first);
}

} // namespace

bool Window::contains(TimePoint date, const Calendar& calendar) const {
    if (start && date < *start)
        return false;
    if (!(date < end))
        return false;
    return !part || *part == DayParts::part(date, calendar);
}

std::vector<std::string> Window::days(const Calendar& calendar) const {
    std::vector<std::string> out;
    if (!start || end < *start)
        return out;
    TimePoint floor = *start - Seconds(1);
    for (TimePoint cursor = end - Seconds(1); out.size() < 7 && !(cursor < floor); cursor -= Seconds(86400)) {
        std::string key = DayParts::dayKey(cursor, calendar);
        if (std::find(out.begin(), out.end(), key) == out.end())
            out.push_back(std::move(key));
    }
    return out;
}

std::optional<Window> window(const Plan& plan, TimePoint now, const RecallFormat& format) {
    const Calendar& calendar = format.calendar();
    if (plan.lastHours) {
        std::int64_t h = *plan.lastHours;
        std::string label = h == 1 ? "the last hour" : "the last " + std::to_string(h) + " hours";
        return Window{now - Seconds(static_cast<double>(h) * 3600.0), now, std::nullopt, std::move(label)};
    }
    std::string today = DayParts::dayKey(now, calendar);
    if (plan.from) {
        const std::string& to = plan.to ? *plan.to : *plan.from;
        auto first = DayParts::range(*plan.from, calendar);
        auto last = DayParts::range(to, calendar);
        if (first && last)
            return Window{first->first, std::min(now, last->second), plan.part,
                          dayLabel(*plan.from, to, today, now, format) + partSuffix(plan)};
    }
    bool defaultKinds = plan.wants("activity") || plan.wants("time") || plan.wants("contacts") ||
                        plan.wants("sites") || plan.wants("messages");
    if (defaultKinds && !(!plan.queries.empty() && plan.wants("search"))) {
        auto range = DayParts::range(today, calendar);
        if (!range)
            return std::nullopt;
        return Window{range->first, now, plan.part, "today" + partSuffix(plan)};
    }
    return std::nullopt;
}

std::string dayLabel(std::string_view from, std::string_view to, std::string_view today, TimePoint now,
                     const RecallFormat& format) {
    if (from == to)
        return one(from, today, now, format);
    return one(from, today, now, format) + " to " + one(to, today, now, format);
}

Filters::Filters(const Plan& plan) {
    auto lower = [](const std::vector<std::string>& values) {
        std::vector<std::string> out;
        out.reserve(values.size());
        for (const std::string& value : values)
            out.push_back(text::lowercased(value));
        return out;
    };
    apps = lower(plan.apps);
    sites = lower(plan.sites);
    chats = lower(plan.chats);
}

bool Filters::matches(std::string_view app, const std::optional<std::string>& domain,
                      const std::optional<std::string>& chat,
                      const std::optional<std::string>& sender) const {
    if (!apps.empty()) {
        std::string name = text::lowercased(app);
        if (std::find(apps.begin(), apps.end(), name) == apps.end())
            return false;
    }
    if (!sites.empty()) {
        if (!domain)
            return false;
        std::string host = text::lowercased(*domain);
        bool any = std::any_of(sites.begin(), sites.end(), [&](const std::string& site) {
            return host == site || (host.size() > site.size() && host.ends_with(site) &&
                                    host[host.size() - site.size() - 1] == '.');
        });
        if (!any)
            return false;
    }
    if (!chats.empty()) {
        std::vector<std::string> candidates;
        if (chat)
            candidates.push_back(text::lowercased(*chat));
        if (sender)
            candidates.push_back(text::lowercased(*sender));
        bool any = std::any_of(chats.begin(), chats.end(), [&](const std::string& entry) {
            return std::any_of(candidates.begin(), candidates.end(), [&](const std::string& candidate) {
                return candidate.find(entry) != std::string::npos ||
                       entry.find(candidate) != std::string::npos;
            });
        });
        if (!any)
            return false;
    }
    return true;
}

std::string Filters::suffix() const {
    if (isEmpty())
        return {};
    std::string out = " · ";
    bool first = true;
    for (const auto* list : {&apps, &sites, &chats})
        for (const std::string& entry : *list) {
            if (!first)
                out += ", ";
            out += entry;
            first = false;
        }
    return out;
}

} // namespace kivro::MemoryRecall
