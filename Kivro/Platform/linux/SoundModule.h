#pragma once

#include "Kivro/Platform/AudioRecorder.h"
#include "Kivro/Platform/SoundServer.h"
#include "Kivro/Platform/Sounds.h"

#include <QtPlugin>

#include <memory>

namespace kivro {

// The sound server's controls, the microphone and the notch's short sounds, served by the module
// kivro-sound.so (libpulse, libpulse-simple, libcanberra; Kivro/Platform/linux/SoundModule), loaded
// when any is first used.
class SoundModule {
public:
    static constexpr const char* kModule = "kivro-sound.so";

    virtual ~SoundModule() = default;
    virtual std::unique_ptr<SoundServer> makeSoundServer() = 0;
    virtual std::unique_ptr<AudioRecorder> makeAudioRecorder() = 0;
    virtual std::unique_ptr<Sounds> makeSounds() = 0;

    // The loaded module, or null (logged once) when it is missing.
    static SoundModule* get();
};

} // namespace kivro

#define KivroSoundModule_iid "com.nelu.kivro.SoundModule/1"
Q_DECLARE_INTERFACE(kivro::SoundModule, KivroSoundModule_iid)
