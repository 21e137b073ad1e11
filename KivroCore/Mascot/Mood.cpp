#include "KivroCore/Mascot/Mood.h"

namespace kivro {

const std::array<Mood, 17>& allMoods() {
    static constexpr std::array<Mood, 17> moods = {
        Mood::idle,    Mood::curious,  Mood::happy,    Mood::love,      Mood::eating,      Mood::burping,
        Mood::dancing, Mood::sleepy,   Mood::sleeping, Mood::alert,     Mood::celebrating, Mood::dizzy,
        Mood::working, Mood::thinking, Mood::typing,   Mood::listening, Mood::sweaty,
    };
    return moods;
}

std::string_view toString(Mood mood) {
    switch (mood) {
    case Mood::idle:
        return "idle";
    case Mood::curious:
        return "curious";
    case Mood::happy:
        return "happy";
    case Mood::love:
        return "love";
    case Mood::eating:
        return "eating";
    case Mood::burping:
        return "burping";
    case Mood::dancing:
        return "dancing";
    case Mood::sleepy:
        return "sleepy";
    case Mood::sleeping:
        return "sleeping";
    case Mood::alert:
        return "alert";
    case Mood::celebrating:
        return "celebrating";
    case Mood::dizzy:
        return "dizzy";
    case Mood::working:
        return "working";
    case Mood::thinking:
        return "thinking";
    case Mood::typing:
        return "typing";
    case Mood::listening:
        return "listening";
    case Mood::sweaty:
        return "sweaty";
    }
    return "idle";
}

std::optional<Mood> moodFromString(std::string_view text) {
    for (Mood mood : allMoods())
        if (toString(mood) == text)
            return mood;
    return std::nullopt;
}

} // namespace kivro
