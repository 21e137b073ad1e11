#pragma once

#include <atomic>

namespace kivro {

// The live microphone level, 0 to 1. Dictation writes it from its audio thread; the pet's level
// bars read it once per frame. Nothing writing it leaves the bars at their floor.
struct MicLevel {
    static inline std::atomic<float> value{0.0f};
};

} // namespace kivro
