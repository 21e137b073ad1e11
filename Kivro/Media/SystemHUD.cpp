#include "Kivro/Media/SystemHUD.h"

#include "Kivro/Base/HUDModel.h"
#include "Kivro/Kit/Palette.h"
#include "Kivro/Media/AudioOutput.h"
#include "Kivro/Media/DisplayBrightness.h"
#include "Kivro/Platform/SoundServer.h"
#include "KivroCore/Media/LevelSteps.h"

#include <QPointer>

namespace kivro {

namespace {
constexpr double kShowSeconds = 1.6;
constexpr auto kOutput = SoundServer::Direction::output;
} // namespace

bool SystemHUD::volumeKey(HUDModel& hud, int key, bool fine) {
    const auto device = AudioOutput::defaultDevice();
    if (!device)
        return false;
    SoundServer& server = Platform::soundServer();
    if (!server.volumeSettable(kOutput, *device))
        return false;
    const auto volume = AudioOutput::volume(*device);
    if (!volume)
        return false;
    const bool wasMuted = AudioOutput::isMuted(*device);
    const bool hasMute = server.hasMute(kOutput, *device);
    const LevelSteps::VolumePlan plan = LevelSteps::volumeKey(key, fine, *volume, wasMuted, hasMute);

    bool taken = true;
    if (plan.volume)
        taken = server.setVolume(kOutput, *device, *plan.volume) && taken;
    if (plan.mute)
        taken = server.setMuted(kOutput, *device, *plan.mute) && taken;

    double level = plan.shownLevel;
    bool muted = plan.shownMuted;
    if (!taken) {
        // A refused write must not pretend: show the device as it now stands.
        muted = AudioOutput::isMuted(*device);
        level = muted ? 0.0 : AudioOutput::volume(*device).value_or(*volume);
    }
    hud.show(
        {QString::fromStdString(LevelSteps::volumeSymbol(level, muted)), level, std::nullopt, std::nullopt},
        kShowSeconds);
    return true;
}

bool SystemHUD::brightnessKey(HUDModel& hud, bool up, bool fine) {
    const auto display = DisplayBrightness::builtin();
    if (!display)
        return false;
    const auto brightness = DisplayBrightness::brightness(*display);
    if (!brightness)
        return false;
    const double level = LevelSteps::brightnessKey(*brightness, up, fine);
    const auto show = [](HUDModel& hud, double level) {
        hud.show({QString::fromStdString(LevelSteps::brightnessSymbol(level)), level, std::nullopt,
                  Palette::gold()},
                 kShowSeconds);
    };
    // A refused write must not pretend: the panel is shown as it stands.
    QPointer<HUDModel> shown(&hud);
    const bool sent = DisplayBrightness::setBrightness(*display, level, [shown, show, display](bool taken) {
        if (taken || !shown)
            return;
        if (const auto now = DisplayBrightness::brightness(*display))
            show(*shown, *now);
    });
    if (!sent)
        return false;
    show(hud, level);
    return true;
}

} // namespace kivro
