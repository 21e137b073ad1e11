#pragma once

namespace kivro {

class HUDModel;

// What one press of a volume or brightness key does: the level changes here and the notch shows
// it. A false return means the key was not handled and the desktop should have it. GUI thread only.
struct SystemHUD {
    // `key`: 0 volume up, 1 volume down, 7 mute. `fine` moves in quarter steps.
    static bool volumeKey(HUDModel& hud, int key, bool fine);
    static bool brightnessKey(HUDModel& hud, bool up, bool fine);
};

} // namespace kivro
