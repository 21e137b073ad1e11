#pragma once

#include "Kivro/Platform/SpeechEngine.h"

#include <algorithm>
#include <cmath>

namespace kivro {

// English speech to text with PocketSphinx. A model folder holds the acoustic model "en-us/", the
// language model "en-us.lm.bin" and the pronunciations "cmudict-en-us.dict", as the
// pocketsphinx-en-us package installs them.
class PocketSphinxEngines final : public SpeechEngines {
public:
    static constexpr const char* kPackagedModel = "/usr/share/pocketsphinx/model/en-us";

    std::vector<std::string> languages() const override { return {"en"}; }
    // The decoder takes no prompt of words.
    bool followsCustomWords() const override { return false; }
    std::optional<std::filesystem::path> packagedModel() const override;
    std::unique_ptr<SpeechEngine> load(const std::filesystem::path& folder) override;

    // Whether `folder` holds the three parts of a model.
    static bool isModel(const std::filesystem::path& folder);
    // 16-bit samples of -1…1 floats; anything not finite is silence.
    static std::vector<short> toPcm16(const std::vector<float>& samples) {
        std::vector<short> pcm(samples.size());
        std::transform(samples.begin(), samples.end(), pcm.begin(), [](float s) {
            if (!std::isfinite(s))
                return short(0);
            return short(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f));
        });
        return pcm;
    }
};

} // namespace kivro
