#include "KivroCore/Media/NowPlaying.h"

#include <cmath>

namespace kivro {

std::optional<double> NowPlaying::elapsed(TimePoint at) const {
    if (!elapsedTime)
        return std::nullopt;
    double e = *elapsedTime;
    if (playing && timestamp) {
        const double rate = playbackRate && *playbackRate > 0 ? *playbackRate : 1;
        double gap = (at - *timestamp).count();
        if (!(gap >= 0))
            gap = 0;
        e += gap * rate;
    }
    if (duration && *duration > 0 && e > *duration)
        e = *duration;
    return e >= 0 ? e : 0;
}

} // namespace kivro
