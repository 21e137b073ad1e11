#include "Kivro/Media/AudioOutput.h"

#include "Kivro/Media/AudioDevices.h"

namespace kivro {

std::optional<std::uint32_t> AudioOutput::defaultDevice() {
    return AudioDevices::defaultDevice(AudioDevices::Selector::defaultOutput);
}

std::optional<double> AudioOutput::volume(std::uint32_t id) {
    return Platform::soundServer().volume(SoundServer::Direction::output, id);
}

bool AudioOutput::isMuted(std::uint32_t id) {
    return Platform::soundServer().muted(SoundServer::Direction::output, id).value_or(false);
}

} // namespace kivro
