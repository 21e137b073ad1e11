#include "Kivro/Platform/linux/SoundModule/PulseAudioRecorder.h"

#include "KivroCore/AI/SpeechLevel.h"

#include <pulse/error.h>
#include <pulse/simple.h>

namespace kivro {

PulseAudioRecorder::~PulseAudioRecorder() {
    stop();
}

void PulseAudioRecorder::start(LevelHandler level, FailureHandler failed) {
    stop();
    {
        std::lock_guard lock(m_mutex);
        m_samples.clear();
    }
    m_running = true;
    m_thread = std::thread([this, level = std::move(level), failed = std::move(failed)]() mutable {
        run(std::move(level), std::move(failed));
    });
}

void PulseAudioRecorder::stop() {
    m_running = false;
    if (m_thread.joinable())
        m_thread.join();
}

std::vector<float> PulseAudioRecorder::samples() const {
    std::lock_guard lock(m_mutex);
    return m_samples;
}

void PulseAudioRecorder::run(LevelHandler level, FailureHandler failed) {
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, 16000, 1};
    pa_buffer_attr attributes{};
    attributes.maxlength = std::uint32_t(-1);
    attributes.fragsize = kBlockFrames * sizeof(float);
    int error = 0;
    pa_simple* stream = pa_simple_new(nullptr, "Kivro", PA_STREAM_RECORD, nullptr, "Dictation", &spec,
                                      nullptr, &attributes, &error);
    if (!stream) {
        m_running = false;
        if (failed)
            failed(pa_strerror(error));
        return;
    }
    std::vector<float> block(kBlockFrames);
    while (m_running) {
        if (pa_simple_read(stream, block.data(), block.size() * sizeof(float), &error) < 0) {
            if (m_running && failed)
                failed(pa_strerror(error));
            break;
        }
        if (level)
            level(speechLevel(block.data(), block.size()));
        std::lock_guard lock(m_mutex);
        m_samples.insert(m_samples.end(), block.begin(), block.end());
    }
    pa_simple_free(stream);
}

} // namespace kivro
