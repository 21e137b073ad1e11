#include "KivroCore/Memory/DayParts.h"

#include <charconv>
#include <cstdio>
#include <vector>

namespace kivro::DayParts {

std::string part(TimePoint date, const Calendar& calendar) {
    int h = calendar.components(date).hour;
    if (h >= 5 && h <= 11)
        return "morning";
    if (h >= 12 && h <= 16)
        return "afternoon";
    return "evening";
}

std::string dayKey(TimePoint date, const Calendar& calendar) {
    TimePoint instant = date;
    if (calendar.components(date).hour <= 4)
        instant = date - std::chrono::duration<double>(86400.0);
    Calendar::Components c = calendar.components(instant);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", c.year, c.month, c.day);
    return buffer;
}

std::optional<std::pair<TimePoint, TimePoint>> range(std::string_view key, const Calendar& calendar) {
    std::vector<int> numbers;
    std::size_t start = 0;
    while (start <= key.size()) {
        std::size_t end = key.find('-', start);
        if (end == std::string_view::npos)
            end = key.size();
        std::string_view piece = key.substr(start, end - start);
        if (!piece.empty()) {
            int value = 0;
            auto [ptr, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
            if (ec == std::errc() && ptr == piece.data() + piece.size())
                numbers.push_back(value);
        }
        start = end + 1;
    }
    if (numbers.size() != 3)
        return std::nullopt;
    auto dayStart = calendar.date(numbers[0], numbers[1], numbers[2], 5);
    if (!dayStart)
        return std::nullopt;
    auto dayEnd = calendar.addingDays(*dayStart, 1);
    if (!dayEnd)
        return std::nullopt;
    return std::make_pair(*dayStart, *dayEnd);
}

} // namespace kivro::DayParts
