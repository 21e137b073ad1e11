#pragma once

#include <cstdint>
#include <optional>

namespace kivro {

// Volume and mute of the default output device. GUI thread only.
struct AudioOutput {
    static std::optional<std::uint32_t> defaultDevice();
    // None when the device has no volume or the read fails.
    static std::optional<double> volume(std::uint32_t id);
    // False when the device has no mute or the read fails.
    static bool isMuted(std::uint32_t id);
};

} // namespace kivro
