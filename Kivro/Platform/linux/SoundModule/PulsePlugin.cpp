#include "Kivro/Platform/linux/SoundModule/PulsePlugin.h"

#include "Kivro/Platform/linux/SoundModule/CanberraSounds.h"
#include "Kivro/Platform/linux/SoundModule/PulseAudioRecorder.h"
#include "Kivro/Platform/linux/SoundModule/PulseSoundServer.h"

namespace kivro {

std::unique_ptr<SoundServer> PulsePlugin::makeSoundServer() {
    return std::make_unique<PulseSoundServer>();
}

std::unique_ptr<AudioRecorder> PulsePlugin::makeAudioRecorder() {
    return std::make_unique<PulseAudioRecorder>();
}

} // namespace kivro

namespace kivro {

std::unique_ptr<Sounds> PulsePlugin::makeSounds() {
    return std::make_unique<CanberraSounds>();
}

} // namespace kivro
