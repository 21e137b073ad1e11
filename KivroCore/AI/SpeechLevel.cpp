#include "KivroCore/AI/SpeechLevel.h"

#include <algorithm>
#include <cmath>

namespace kivro {

float speechLevel(const float* samples, std::size_t count) {
    if (!samples || count == 0)
        return 0;
    double sum = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const float s = std::isfinite(samples[i]) ? std::clamp(samples[i], -1.0f, 1.0f) : 0.0f;
        sum += double(s) * s;
    }
    const double rms = std::sqrt(sum / double(count));
    if (rms <= 0)
        return 0;
    constexpr double kFloorDb = -50, kTopDb = -10;
    const double db = 20 * std::log10(rms);
    return float(std::clamp((db - kFloorDb) / (kTopDb - kFloorDb), 0.0, 1.0));
}

} // namespace kivro
