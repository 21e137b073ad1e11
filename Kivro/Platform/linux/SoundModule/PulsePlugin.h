#pragma once

#include "Kivro/Platform/linux/SoundModule.h"

#include <QObject>

namespace kivro {

// The root object of kivro-sound.so.
class PulsePlugin final : public QObject, public SoundModule {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID KivroSoundModule_iid)
    Q_INTERFACES(kivro::SoundModule)
public:
    std::unique_ptr<SoundServer> makeSoundServer() override;
    std::unique_ptr<AudioRecorder> makeAudioRecorder() override;
    std::unique_ptr<Sounds> makeSounds() override;
};

} // namespace kivro
