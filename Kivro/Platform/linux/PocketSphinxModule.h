#pragma once

#include "Kivro/Platform/SpeechEngine.h"

#include <QtPlugin>

#include <filesystem>
#include <memory>

namespace kivro {

// The speech decoder, served by the module kivro-speech.so (PocketSphinx;
// Kivro/Platform/linux/SpeechModule), loaded when dictation first loads a model.
class PocketSphinxModule {
public:
    static constexpr const char* kModule = "kivro-speech.so";

    virtual ~PocketSphinxModule() = default;
    // A decoder over the model in `folder` (checked to hold one); throws SpeechError.
    virtual std::unique_ptr<SpeechEngine> load(const std::filesystem::path& folder) = 0;
};

} // namespace kivro

#define KivroPocketSphinxModule_iid "com.nelu.kivro.PocketSphinxModule/1"
Q_DECLARE_INTERFACE(kivro::PocketSphinxModule, KivroPocketSphinxModule_iid)
