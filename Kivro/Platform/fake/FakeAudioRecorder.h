#pragma once

#include "Kivro/Platform/AudioRecorder.h"

namespace kivro {

// A microphone whose recording the test sets: `next` becomes the samples of the next start.
class FakeAudioRecorder final : public AudioRecorder {
public:
    void start(LevelHandler level, FailureHandler failed) override {
        ++starts;
        recording = true;
        m_level = std::move(level);
        m_failed = std::move(failed);
        m_samples.clear();
        if (!startFailure.empty() && m_failed)
            m_failed(startFailure);
    }
    void stop() override {
        if (recording)
            m_samples = next;
        recording = false;
    }
    std::vector<float> samples() const override { return m_samples; }

    // What the recorder thread would report while recording.
    void level(float value) {
        if (recording && m_level)
            m_level(value);
    }

    std::vector<float> next;
    std::string startFailure;
    bool recording = false;
    int starts = 0;

private:
    LevelHandler m_level;
    FailureHandler m_failed;
    std::vector<float> m_samples;
};

} // namespace kivro
