#include "Kivro/Platform/linux/PulseAudioRecorder.h"

namespace kivro {

PulseAudioRecorder::~PulseAudioRecorder() {
    stop();
}

void PulseAudioRecorder::start(LevelHandler, FailureHandler failed) {
    {
        std::lock_guard lock(m_mutex);
        m_samples.clear();
    }
    if (failed)
        failed("The sound server is not available.");
}

void PulseAudioRecorder::stop() {}

std::vector<float> PulseAudioRecorder::samples() const {
    std::lock_guard lock(m_mutex);
    return m_samples;
}

namespace Platform::backend {
std::unique_ptr<AudioRecorder> makeAudioRecorder() {
    return std::make_unique<PulseAudioRecorder>();
}
} // namespace Platform::backend

} // namespace kivro
