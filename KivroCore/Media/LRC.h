#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kivro {

// One time-tagged line of synced lyrics; an empty text marks a pause.
struct LyricLine {
    double time = 0; // seconds from the start of the track
    std::string text;

    bool operator==(const LyricLine&) const = default;
};

// The LRC text form of synced lyrics.
namespace LRC {

// Every line with a leading [mm:ss.xx] tag (one line per tag), sorted by time, stable for equal
// times. Metadata tags and lines without a time tag give nothing; it never fails.
std::vector<LyricLine> parse(std::string_view text);

// The last line of a sorted list that has started at `position`; absent before the first line and
// while the current line is a pause.
const LyricLine* line(double position, const std::vector<LyricLine>& lines);

} // namespace LRC

} // namespace kivro
