#pragma once

#include <QObject>

#include <functional>
#include <set>

namespace kivro {

class HUDModel;
class Settings;

// Takes the volume and brightness keys while "hudReplace" is on: each press changes the level
// here and shows it in the notch (SystemHUD), and Caps Lock changes show "On" or "Off". On X11 a
// grabbed key cannot be handed on, so only the keys whose level can be set here are taken, and
// which those are is checked again at every start(). GUI thread only.
class MediaKeyTap final : public QObject {
    Q_OBJECT
public:
    explicit MediaKeyTap(HUDModel& hud, QObject* parent = nullptr);

    // Takes the keys whose level can be set now; nothing without input monitoring. Again while
    // running, it lets go of keys that no longer answer and takes those that now do.
    void start();
    void stop();

    // Applies "hudReplace" of `settings` now, and again whenever it is written, whoever writes it.
    void follow(Settings& settings);

    bool isRunning() const { return m_running; }
    const std::set<int>& held() const { return m_held; }
    const std::set<int>& swallowed() const { return m_swallowed; }
    bool capsOn() const { return m_capsOn; }

    // Where the work goes; the system's levels by default (seams for tests).
    std::function<bool(int key, bool fine)> volumeKey;
    std::function<bool(bool up, bool fine)> brightnessKey;
    // The keys whose level can be set now.
    std::function<std::set<int>()> answeringKeys;
    // True while one of Kivro's own windows is active: Caps Lock shows nothing then.
    std::function<bool()> ownWindowActive;

private:
    void pressed(int code, bool fine);
    void released(int code);
    void capsChanged(bool on);

    HUDModel& m_hud;
    bool m_running = false;
    bool m_connected = false;
    bool m_following = false;
    std::set<int> m_held;
    std::set<int> m_swallowed;
    bool m_capsOn = false;
};

// Switches the key tap after the "hudReplace" setting and input monitoring.
namespace HUDService {
// Applies the setting again (input monitoring may have changed).
void apply(Settings& settings, MediaKeyTap& tap);
} // namespace HUDService

} // namespace kivro
