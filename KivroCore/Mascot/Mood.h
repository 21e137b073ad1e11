#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace kivro {

// What the pet shows at a given moment. Lives only in memory.
enum class Mood {
    idle,
    curious,
    happy,
    love,
    eating,
    burping,
    dancing,
    sleepy,
    sleeping,
    alert,
    celebrating,
    dizzy,
    working,
    thinking,
    typing,
    listening,
    sweaty,
};

// Every mood in declaration order.
const std::array<Mood, 17>& allMoods();

std::string_view toString(Mood mood);
// Only the exact raw texts name a mood ("sleeping", never "Sleeping").
std::optional<Mood> moodFromString(std::string_view text);

} // namespace kivro
