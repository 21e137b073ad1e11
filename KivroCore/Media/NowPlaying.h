#pragma once

#include "KivroCore/Support/Dates.h"

#include <optional>
#include <string>

namespace kivro {

// What a media player plays, as the now-playing adapter reports it. No text field is ever empty:
// an empty text counts as absent.
struct NowPlaying {
    std::optional<std::string> bundleIdentifier;
    std::optional<std::string> title;
    std::optional<std::string> artist;
    std::optional<std::string> album;
    bool playing = false;
    // Seconds.
    std::optional<double> duration;
    // The position in seconds, measured at `timestamp`.
    std::optional<double> elapsedTime;
    std::optional<TimePoint> timestamp;
    // 1 for normal speed.
    std::optional<double> playbackRate;
    // The cover as encoded image bytes.
    std::optional<std::string> artworkData;

    bool operator==(const NowPlaying&) const = default;

    bool hasMedia() const { return title && !title->empty(); }
    // The position at `at`: advanced from `timestamp` while playing, clamped to the duration, never
    // below 0. Absent while the position is unknown.
    std::optional<double> elapsed(TimePoint at) const;
};

} // namespace kivro
