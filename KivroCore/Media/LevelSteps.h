#pragma once

#include <optional>
#include <string>

namespace kivro {

// What one press of a volume or brightness key does to a level from 0 to 1, and the symbol the
// notch shows for the result. Levels move on a grid of 16 steps (64 when fine), and a level between
// grid points first snaps to the nearest one.
struct LevelSteps {
    // The system key types of the sound keys.
    static constexpr int kVolumeUp = 0;
    static constexpr int kVolumeDown = 1;
    static constexpr int kMute = 7;

    static double step(bool fine) { return fine ? 1.0 / 64 : 1.0 / 16; }
    // nearest(level / step) × step, halves away from zero.
    static double snap(double level, double step);

    // The writes one sound key asks for and the state it shows when they take.
    struct VolumePlan {
        std::optional<double> volume;
        std::optional<bool> mute;
        double shownLevel = 0;
        bool shownMuted = false;
    };
    // `key` is 0 (up), 7 (mute) or anything else (down); `volume` is the device's current level,
    // `hasMute` whether the device has a mute of its own.
    static VolumePlan volumeKey(int key, bool fine, double volume, bool wasMuted, bool hasMute);
    // "speaker.slash.fill" when muted or at exactly 0, then one to three waves.
    static std::string volumeSymbol(double level, bool muted);

    // The brightness after one press, clamped to 0…1.
    static double brightnessKey(double brightness, bool up, bool fine);
    static std::string brightnessSymbol(double level);
};

} // namespace kivro
