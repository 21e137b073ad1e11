#pragma once

#include <atomic>

namespace kivro {

// The live microphone level, 0 to 1. Dictation writes it from its audio thread; the pet's level
// bars read it once per frame. Nothing writing it leaves the bars at their floor. The app owns one
// and hands it to both.
class MicLevel {
public:
    void set(float level) { m_value.store(level, std::memory_order_relaxed); }
    float value() const { return m_value.load(std::memory_order_relaxed); }

private:
    std::atomic<float> m_value{0.0f};
};

} // namespace kivro
