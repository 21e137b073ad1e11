#include "Kivro/Platform/linux/PocketSphinxEngines.h"

namespace kivro {

std::optional<std::filesystem::path> PocketSphinxEngines::packagedModel() const {
    return std::nullopt;
}

std::unique_ptr<SpeechEngine> PocketSphinxEngines::load(const std::filesystem::path&) {
    throw SpeechError("The speech engine is not available.");
}

namespace Platform::backend {
std::unique_ptr<SpeechEngines> makeSpeechEngines() {
    return std::make_unique<PocketSphinxEngines>();
}
} // namespace Platform::backend

} // namespace kivro
