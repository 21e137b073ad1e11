#include "Kivro/Platform/linux/SpeechModule/PocketSphinxPlugin.h"

#include "Kivro/Platform/linux/SpeechModule/PocketSphinxEngine.h"

namespace kivro {

std::unique_ptr<SpeechEngine> PocketSphinxPlugin::load(const std::filesystem::path& folder) {
    return std::make_unique<PocketSphinxEngine>(folder);
}

} // namespace kivro
