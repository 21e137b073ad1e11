#include "Kivro/Platform/SpeechEngine.h"

namespace kivro::Platform {

namespace backend {
std::unique_ptr<SpeechEngines> makeSpeechEngines();
}

namespace {
std::unique_ptr<SpeechEngines>& slot() {
    static std::unique_ptr<SpeechEngines> instance;
    return instance;
}
} // namespace

SpeechEngines& speechEngines() {
    if (!slot())
        slot() = backend::makeSpeechEngines();
    return *slot();
}

void setSpeechEngines(std::unique_ptr<SpeechEngines> engines) {
    slot() = std::move(engines);
}

} // namespace kivro::Platform
