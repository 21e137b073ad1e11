#pragma once

#include "Kivro/Platform/SpeechEngine.h"

namespace kivro {

// English speech to text with PocketSphinx and the model folder of the pocketsphinx-en-us package.
class PocketSphinxEngines final : public SpeechEngines {
public:
    static constexpr const char* kPackagedModel = "/usr/share/pocketsphinx/model/en-us";

    std::optional<std::filesystem::path> packagedModel() const override;
    std::unique_ptr<SpeechEngine> load(const std::filesystem::path& folder) override;
};

} // namespace kivro
