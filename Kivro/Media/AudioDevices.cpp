#include "Kivro/Media/AudioDevices.h"

#include "Kivro/Base/SettingKeys.h"
#include "Kivro/Base/Settings.h"

namespace kivro {

namespace {
constexpr auto kInput = SoundServer::Direction::input;
} // namespace

std::vector<AudioDevices::Device> AudioDevices::outputs() {
    return Platform::soundServer().outputs();
}

std::optional<std::uint32_t> AudioDevices::defaultDevice(Selector selector) {
    const auto id = Platform::soundServer().defaultDevice(
        selector == Selector::defaultOutput ? SoundServer::Direction::output : kInput);
    if (id && *id == 0)
        return std::nullopt;
    return id;
}

bool AudioDevices::setDefaultOutput(std::uint32_t id) {
    return Platform::soundServer().setDefaultOutput(id);
}

std::optional<double> AudioDevices::inputVolume(std::uint32_t id) {
    return Platform::soundServer().volume(kInput, id);
}

bool AudioDevices::micMuted() {
    const auto device = defaultDevice(Selector::defaultInput);
    if (!device)
        return false;
    SoundServer& server = Platform::soundServer();
    if (server.hasMute(kInput, *device))
        return server.muted(kInput, *device).value_or(false);
    const auto volume = inputVolume(*device);
    return volume && *volume == 0;
}

void AudioDevices::setMicMuted(Settings& settings, bool muted) {
    const auto device = defaultDevice(Selector::defaultInput);
    if (!device)
        return;
    SoundServer& server = Platform::soundServer();
    if (server.hasMute(kInput, *device) && server.muteSettable(kInput, *device)) {
        server.setMuted(kInput, *device, muted);
        return;
    }
    const bool hasVolume = server.volume(kInput, *device).has_value();
    if (muted) {
        if (const auto volume = inputVolume(*device); volume && *volume > 0)
            settings.set(Keys::micVolumeBeforeMute, *volume);
        if (hasVolume)
            server.setVolume(kInput, *device, 0);
    } else if (hasVolume) {
        server.setVolume(kInput, *device, settings.value(Keys::micVolumeBeforeMute));
    }
}

} // namespace kivro
