#pragma once

#include "Kivro/Platform/SpeechEngine.h"

#include <filesystem>

typedef struct cmd_ln_s cmd_ln_t;
typedef struct ps_decoder_s ps_decoder_t;

namespace kivro {

// One PocketSphinx decoder over the model in a folder (see PocketSphinxEngines), English only.
class PocketSphinxEngine final : public SpeechEngine {
public:
    // Throws SpeechError when the model cannot be read.
    explicit PocketSphinxEngine(const std::filesystem::path& folder);
    ~PocketSphinxEngine() override;
    PocketSphinxEngine(const PocketSphinxEngine&) = delete;
    PocketSphinxEngine& operator=(const PocketSphinxEngine&) = delete;

    std::vector<std::string> transcribe(const std::vector<float>& samples,
                                        const SpeechOptions& options) override;

private:
    cmd_ln_t* m_config = nullptr;
    ps_decoder_t* m_decoder = nullptr;
};

} // namespace kivro
