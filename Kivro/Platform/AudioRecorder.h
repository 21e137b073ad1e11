#pragma once

#include "Kivro/Platform/Service.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kivro {

// Records the default microphone, mono at 16 000 samples a second, on a thread of its own.
class AudioRecorder {
public:
    // Called on the recorder's thread: the relative energy (0 to 1) of each read.
    using LevelHandler = std::function<void(float level)>;
    // Called on the recorder's thread when recording cannot start or breaks off, with the sound
    // server's description of the failure.
    using FailureHandler = std::function<void(const std::string& description)>;

    virtual ~AudioRecorder() = default;

    // Starts a recording from empty; a running one is stopped and dropped first. Never blocks.
    virtual void start(LevelHandler level, FailureHandler failed) = 0;
    // Stops recording; the samples stay readable. Returns once no more handler calls come.
    virtual void stop() = 0;
    // The samples recorded since the last start (-1 to 1).
    virtual std::vector<float> samples() const = 0;
};

namespace Platform {
template <> std::unique_ptr<AudioRecorder> backend::make<AudioRecorder>();
inline AudioRecorder& audioRecorder() {
    return service<AudioRecorder>();
}
} // namespace Platform

} // namespace kivro
