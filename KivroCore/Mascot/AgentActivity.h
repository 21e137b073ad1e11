#pragma once

#include <optional>
#include <string_view>

namespace kivro {

// The overall state of the coding agents, as the pet sees it.
enum class AgentActivity { idle, thinking, coding };

std::string_view toString(AgentActivity activity);

} // namespace kivro
