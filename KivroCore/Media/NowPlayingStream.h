#pragma once

#include "KivroCore/Media/NowPlaying.h"

#include <nlohmann/json.hpp>

#include <string_view>

namespace kivro {

// Turns the now-playing adapter's output lines into a NowPlaying. Each line is one JSON object
// {"diff": bool, "payload": {...}}: a diff payload carries only the changed members (null clears
// one), any other line carries the whole state.
class NowPlayingStream {
public:
    // Takes one line without its line feed; true when `current()` changed. Bad input changes
    // nothing and gives false.
    bool apply(std::string_view line);

    // The record a set of payload members describes; members of the wrong type count as absent.
    static NowPlaying decode(const nlohmann::json& fields);

    const nlohmann::json& fields() const { return m_fields; }
    const NowPlaying& current() const { return m_current; }

private:
    nlohmann::json m_fields = nlohmann::json::object();
    NowPlaying m_current;
};

} // namespace kivro
