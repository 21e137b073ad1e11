#include "Kivro/Media/MediaKeyTap.h"

#include "Kivro/Base/HUDModel.h"
#include "Kivro/Base/SettingKeys.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Kit/Palette.h"
#include "Kivro/Media/AudioOutput.h"
#include "Kivro/Media/DisplayBrightness.h"
#include "Kivro/Media/SystemHUD.h"
#include "Kivro/Platform/DesktopSession.h"
#include "Kivro/Platform/MediaKeys.h"
#include "Kivro/Platform/Trust.h"

#include <QApplication>

#include <utility>

namespace kivro {

namespace {

std::set<int> keysWithALevel() {
    std::set<int> keys;
    if (const auto device = AudioOutput::defaultDevice(); device && AudioOutput::volume(*device))
        keys.insert({0, 1, 7});
    if (DisplayBrightness::builtin())
        keys.insert({2, 3});
    return keys;
}

} // namespace

MediaKeyTap::MediaKeyTap(HUDModel& hud, QObject* parent)
    : QObject(parent), volumeKey([&hud](int key, bool fine) { return SystemHUD::volumeKey(hud, key, fine); }),
      brightnessKey([&hud](bool up, bool fine) { return SystemHUD::brightnessKey(hud, up, fine); }),
      answeringKeys(&keysWithALevel), ownWindowActive([] { return QApplication::activeWindow() != nullptr; }),
      m_hud(hud) {
    m_capsOn = Platform::mediaKeys().capsLock();
}

void MediaKeyTap::start() {
    // Wayland lets no app take the volume and brightness keys; the desktop shows its own levels.
    if (!Platform::trust().canMonitorInput() || DesktopSession::isWayland())
        return;
    MediaKeys& keys = Platform::mediaKeys();
    if (!m_connected) {
        m_connected = true;
        connect(&keys, &MediaKeys::pressed, this, &MediaKeyTap::pressed);
        connect(&keys, &MediaKeys::released, this, &MediaKeyTap::released);
        connect(&keys, &MediaKeys::capsLockChanged, this, &MediaKeyTap::capsChanged);
    }
    m_held = keys.grab(answeringKeys());
    keys.watchCapsLock(true);
    m_running = true;
}

void MediaKeyTap::stop() {
    if (m_running) {
        MediaKeys& keys = Platform::mediaKeys();
        keys.grab({});
        keys.watchCapsLock(false);
    }
    m_running = false;
    m_held.clear();
    m_swallowed.clear();
}

void MediaKeyTap::pressed(int code, bool fine) {
    if (!m_running || !m_held.contains(code))
        return;
    const bool handled = code == 2 || code == 3 ? brightnessKey(code == 2, fine) : volumeKey(code, fine);
    if (handled)
        m_swallowed.insert(code);
}

void MediaKeyTap::released(int code) {
    m_swallowed.erase(code);
}

void MediaKeyTap::capsChanged(bool on) {
    if (!m_running || ownWindowActive())
        return;
    if (on == m_capsOn)
        return;
    m_capsOn = on;
    if (on)
        m_hud.show({QStringLiteral("capslock.fill"), std::nullopt, QStringLiteral("On"), Palette::accent()},
                   1.6);
    else
        m_hud.show({QStringLiteral("capslock"), std::nullopt, QStringLiteral("Off"), std::nullopt}, 1.6);
}

void MediaKeyTap::follow(Settings& settings) {
    if (!std::exchange(m_following, true))
        settings.watch(Keys::hudReplace, this, [this, &settings] { HUDService::apply(settings, *this); });
    HUDService::apply(settings, *this);
}

void HUDService::apply(Settings& settings, MediaKeyTap& tap) {
    if (settings.value(Keys::hudReplace) && Platform::trust().canMonitorInput())
        tap.start();
    else
        tap.stop();
}

} // namespace kivro
