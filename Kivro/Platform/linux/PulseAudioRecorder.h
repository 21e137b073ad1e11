#pragma once

#include "Kivro/Platform/AudioRecorder.h"

#include <mutex>
#include <thread>

namespace kivro {

// The default source of the sound server through libpulse-simple (PipeWire's pulse serves it
// too), read in 50 ms blocks on a thread of its own.
class PulseAudioRecorder final : public AudioRecorder {
public:
    PulseAudioRecorder() = default;
    ~PulseAudioRecorder() override;

    void start(LevelHandler level, FailureHandler failed) override;
    void stop() override;
    std::vector<float> samples() const override;

private:
    mutable std::mutex m_mutex;
    std::vector<float> m_samples;
};

} // namespace kivro
