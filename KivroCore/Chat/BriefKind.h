#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace kivro {

// The two daily briefs. In JSON and settings: their raw values "morning" and "evening".
enum class BriefKind { morning, evening };

inline constexpr std::array<BriefKind, 2> kAllBriefKinds = {BriefKind::morning, BriefKind::evening};

std::string toString(BriefKind kind);
// "Morning brief", "Evening wrap".
std::string title(BriefKind kind);

} // namespace kivro
