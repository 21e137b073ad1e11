#include "KivroCore/Media/LevelSteps.h"

#include <algorithm>
#include <cmath>

namespace kivro {

double LevelSteps::snap(double level, double step) {
    // std::round takes halves away from zero.
    return std::round(level / step) * step;
}

LevelSteps::VolumePlan LevelSteps::volumeKey(int key, bool fine, double volume, bool wasMuted, bool hasMute) {
    const double size = step(fine);
    const double base = snap(volume, size);
    VolumePlan plan;
    if (key == kVolumeUp) {
        const double next = std::min(base + size, 1.0);
        plan.volume = std::max(next, 0.0);
        if (wasMuted && hasMute)
            plan.mute = false;
        plan.shownLevel = next;
        plan.shownMuted = false;
    } else if (key == kMute) {
        if (hasMute)
            plan.mute = !wasMuted;
        plan.shownMuted = !wasMuted;
        plan.shownLevel = wasMuted ? volume : 0.0;
    } else {
        const double next = std::max(base - size, 0.0);
        plan.volume = std::min(next, 1.0);
        plan.shownMuted = wasMuted;
        plan.shownLevel = wasMuted ? 0.0 : next;
    }
    return plan;
}

std::string LevelSteps::volumeSymbol(double level, bool muted) {
    if (muted || level == 0)
        return "speaker.slash.fill";
    if (level < 0.34)
        return "speaker.wave.1.fill";
    if (level < 0.67)
        return "speaker.wave.2.fill";
    return "speaker.wave.3.fill";
}

double LevelSteps::brightnessKey(double brightness, bool up, bool fine) {
    const double grid = fine ? 64.0 : 16.0;
    const double size = 1.0 / grid;
    const double n = std::round(brightness * grid);
    const double next = up ? n * size + size : n * size - size;
    return std::clamp(next, 0.0, 1.0);
}

std::string LevelSteps::brightnessSymbol(double level) {
    return level < 0.5 ? "sun.min.fill" : "sun.max.fill";
}

} // namespace kivro
