#include "KivroCore/Mascot/Hat.h"

namespace kivro {

namespace {

struct HatInfo {
    std::string_view raw;
    std::string_view title;
    std::string_view requirement;
    bool seasonal;
};

const HatInfo& info(Hat hat) {
    static constexpr HatInfo table[] = {
        {"none", "No hat", "", false},
        {"party", "Party hat", "Reach level 2", false},
        {"bow", "Bow", "Pet Tuk 25 times", false},
        {"beanie", "Beanie", "3-day streak", false},
        {"headphones", "Headphones", "Play music 10 times", false},
        {"sunglasses", "Sunglasses", "7-day streak", false},
        {"halo", "Halo", "Watch 10 AI agent tasks finish", false},
        {"crown", "Crown", "Reach level 12", false},
        {"flower", "Spring flower", "Spring (March to May)", true},
        {"pumpkin", "Pumpkin", "Halloween season (October)", true},
        {"diya", "Diya", "Diwali season (mid-October to November)", true},
        {"santa", "Santa hat", "December holidays", true},
    };
    return table[static_cast<int>(hat)];
}

} // namespace

const std::array<Hat, 12>& allHats() {
    static constexpr std::array<Hat, 12> all = {Hat::none,       Hat::party,      Hat::bow,  Hat::beanie,
                                                Hat::headphones, Hat::sunglasses, Hat::halo, Hat::crown,
                                                Hat::flower,     Hat::pumpkin,    Hat::diya, Hat::santa};
    return all;
}

std::string_view toString(Hat hat) {
    return info(hat).raw;
}

std::optional<Hat> hatFromString(std::string_view text) {
    for (Hat h : allHats())
        if (toString(h) == text)
            return h;
    return std::nullopt;
}

std::string_view title(Hat hat) {
    return info(hat).title;
}

std::string_view requirement(Hat hat) {
    return info(hat).requirement;
}

bool isSeasonal(Hat hat) {
    return info(hat).seasonal;
}

bool isUnlocked(Hat hat, const MascotStats& stats, TimePoint date, const Calendar& calendar) {
    auto monthDay = [&] {
        auto day = calendar.components(date);
        return day.month * 100 + day.day;
    };
    switch (hat) {
    case Hat::none:
        return true;
    case Hat::party:
        return stats.level() >= 2;
    case Hat::bow:
        return stats.pets >= 25;
    case Hat::beanie:
        return stats.longestStreak >= 3;
    case Hat::headphones:
        return stats.songs >= 10;
    case Hat::sunglasses:
        return stats.longestStreak >= 7;
    case Hat::halo:
        return stats.agentTasks >= 10;
    case Hat::crown:
        return stats.level() >= 12;
    case Hat::flower: {
        int md = monthDay();
        return md >= 301 && md <= 531;
    }
    case Hat::pumpkin: {
        int md = monthDay();
        return md >= 1001 && md <= 1102;
    }
    case Hat::diya: {
        int md = monthDay();
        return md >= 1015 && md <= 1120;
    }
    case Hat::santa: {
        int md = monthDay();
        return md >= 1201 || md <= 106;
    }
    }
    return false;
}

} // namespace kivro
