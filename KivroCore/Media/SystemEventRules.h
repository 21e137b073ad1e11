#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kivro {

// The greeting after a long lock: an unlock more than a minute after the lock greets; a second
// lock notice moves the lock time; an unlock without a lock seen greets nobody.
struct LockGreeting {
    static constexpr double kMinimumSeconds = 60;

    std::optional<double> lockedAt;

    void locked(double now) { lockedAt = now; }
    // True when this unlock should greet. The lock is handled either way.
    bool unlocked(double now);
};

// What a headphone connection shows.
struct HeadphoneNotice {
    // Bluetooth's major device class "audio/video" (bits 8 to 12 of the class of device).
    static bool isAudio(std::optional<std::uint32_t> deviceClass);
    // The alias, else the name, else "Headphones".
    static std::string name(const std::string& alias, const std::string& name);
    // "airpods" when the name says so (any case), else "headphones".
    static std::string symbol(const std::string& name);
    // "80%" for a level above 0, else "Connected".
    static std::string label(std::optional<int> battery);
};

} // namespace kivro
