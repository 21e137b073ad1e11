#include "Kivro/Platform/linux/SoundModule.h"

#include "Kivro/Platform/FeatureModule.h"

namespace kivro {

namespace {

// Without the module: a sound server that is not reachable,
class NoSoundServer final : public SoundServer {
public:
    std::vector<Device> outputs() override { return {}; }
    std::optional<std::uint32_t> defaultDevice(Direction) override { return std::nullopt; }
    bool setDefaultOutput(std::uint32_t) override { return false; }
    std::optional<double> volume(Direction, std::uint32_t) override { return std::nullopt; }
    bool volumeSettable(Direction, std::uint32_t) override { return false; }
    bool setVolume(Direction, std::uint32_t, double) override { return false; }
    bool hasMute(Direction, std::uint32_t) override { return false; }
    bool muteSettable(Direction, std::uint32_t) override { return false; }
    std::optional<bool> muted(Direction, std::uint32_t) override { return std::nullopt; }
    bool setMuted(Direction, std::uint32_t, bool) override { return false; }
};

// a microphone whose every recording fails, saying why, where dictation shows its errors,
class NoAudioRecorder final : public AudioRecorder {
public:
    void start(LevelHandler, FailureHandler failed) override {
        if (failed)
            failed(FeatureModule::missingText(QStringLiteral("Recording"),
                                              QString::fromLatin1(SoundModule::kModule))
                       .toStdString());
    }
    void stop() override {}
    std::vector<float> samples() const override { return {}; }
};

// and silence for the notch's sounds.
class NoSounds final : public Sounds {
public:
    void play(const std::string&) override {}
};

} // namespace

SoundModule* SoundModule::get() {
    return FeatureModule::get<SoundModule>(QString::fromLatin1(kModule));
}

namespace Platform::backend {
template <> std::unique_ptr<SoundServer> make<SoundServer>() {
    if (SoundModule* module = SoundModule::get())
        return module->makeSoundServer();
    return std::make_unique<NoSoundServer>();
}

template <> std::unique_ptr<AudioRecorder> make<AudioRecorder>() {
    if (SoundModule* module = SoundModule::get())
        return module->makeAudioRecorder();
    return std::make_unique<NoAudioRecorder>();
}

template <> std::unique_ptr<Sounds> make<Sounds>() {
    if (SoundModule* module = SoundModule::get())
        return module->makeSounds();
    return std::make_unique<NoSounds>();
}
} // namespace Platform::backend

} // namespace kivro
