#include "Kivro/Platform/AudioRecorder.h"

namespace kivro::Platform {

namespace backend {
std::unique_ptr<AudioRecorder> makeAudioRecorder();
}

namespace {
std::unique_ptr<AudioRecorder>& slot() {
    static std::unique_ptr<AudioRecorder> instance;
    return instance;
}
} // namespace

AudioRecorder& audioRecorder() {
    if (!slot())
        slot() = backend::makeAudioRecorder();
    return *slot();
}

void setAudioRecorder(std::unique_ptr<AudioRecorder> recorder) {
    slot() = std::move(recorder);
}

} // namespace kivro::Platform
