#pragma once

#include "Kivro/Platform/AudioRecorder.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace kivro {

// The sound server's default source through libpulse-simple (PipeWire's pulse serves it too),
// 16 kHz mono float, read in 50 ms blocks on a thread of its own.
class PulseAudioRecorder final : public AudioRecorder {
public:
    static constexpr int kBlockFrames = 800; // 50 ms

    PulseAudioRecorder() = default;
    ~PulseAudioRecorder() override;
    PulseAudioRecorder(const PulseAudioRecorder&) = delete;
    PulseAudioRecorder& operator=(const PulseAudioRecorder&) = delete;

    void start(LevelHandler level, FailureHandler failed) override;
    void stop() override;
    std::vector<float> samples() const override;

private:
    void run(LevelHandler level, FailureHandler failed);

    std::thread m_thread;
    std::atomic<bool> m_running = false;
    mutable std::mutex m_mutex;
    std::vector<float> m_samples;
};

} // namespace kivro
