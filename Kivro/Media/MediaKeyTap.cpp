#include "Kivro/Media/MediaKeyTap.h"

#include "Kivro/Base/HUDModel.h"
#include "Kivro/Kit/Palette.h"
#include "Kivro/Media/AudioOutput.h"
#include "Kivro/Media/DisplayBrightness.h"
#include "Kivro/Media/SystemHUD.h"
#include "Kivro/Platform/DesktopSession.h"
#include "Kivro/Platform/MediaKeys.h"
#include "Kivro/Platform/Trust.h"
#include "Kivro/Settings/Settings.h"

#include <QApplication>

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

MediaKeyTap& MediaKeyTap::shared() {
    static MediaKeyTap* instance = new MediaKeyTap;
    return *instance;
}

MediaKeyTap::MediaKeyTap(QObject* parent)
    : QObject(parent), volumeKey(&SystemHUD::volumeKey), brightnessKey(&SystemHUD::brightnessKey),
      answeringKeys(&keysWithALevel),
      ownWindowActive([] { return QApplication::activeWindow() != nullptr; }) {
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
        HUDModel::shared().show(
            {QStringLiteral("capslock.fill"), std::nullopt, QStringLiteral("On"), Palette::accent()}, 1.6);
    else
        HUDModel::shared().show(
            {QStringLiteral("capslock"), std::nullopt, QStringLiteral("Off"), std::nullopt}, 1.6);
}

void HUDService::apply() {
    if (Settings::shared().boolValue(QStringLiteral("hudReplace"), false) &&
        Platform::trust().canMonitorInput())
        MediaKeyTap::shared().start();
    else
        MediaKeyTap::shared().stop();
}

} // namespace kivro
