#pragma once

#include "Kivro/Platform/Service.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kivro {

// A failure of the speech engine; what() is the text shown to the user.
class SpeechError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What one transcription asks of the engine.
struct SpeechOptions {
    // A language code; none means "find out" (the engine's own language where it knows one).
    std::optional<std::string> language;
    // The model's tokens of the user's custom words, so that names are spelt their way; none
    // without custom words or without a tokenizer.
    std::optional<std::vector<int>> promptTokens;
};

// One loaded speech model. Its calls block and run off the GUI thread, one at a time.
class SpeechEngine {
public:
    static constexpr int kSampleRate = 16000;

    virtual ~SpeechEngine() = default;

    // The texts heard in `samples` (mono, kSampleRate a second, -1 to 1), in order; throws
    // SpeechError.
    virtual std::vector<std::string> transcribe(const std::vector<float>& samples,
                                                const SpeechOptions& options) = 0;
    // The model's ordinary text tokens of `text` (special tokens left out), when the model has a
    // tokenizer.
    virtual std::optional<std::vector<int>> encode(const std::string& text) {
        (void)text;
        return std::nullopt;
    }
};

// Finds and loads speech models.
class SpeechEngines {
public:
    virtual ~SpeechEngines() = default;

    // The languages its models understand, as the language setting's codes; empty when it
    // understands every language the setting offers and can find out which one is spoken.
    virtual std::vector<std::string> languages() const { return {}; }
    // Whether its transcriptions follow the user's custom words.
    virtual bool followsCustomWords() const { return true; }

    // The model folder that came with the system's speech engine package, when it is installed.
    virtual std::optional<std::filesystem::path> packagedModel() const = 0;
    // Loads the model in `folder`; blocks for as long as loading takes (call it off the GUI
    // thread); throws SpeechError.
    virtual std::unique_ptr<SpeechEngine> load(const std::filesystem::path& folder) = 0;
};

namespace Platform {
template <> std::unique_ptr<SpeechEngines> backend::make<SpeechEngines>();
inline SpeechEngines& speechEngines() {
    return service<SpeechEngines>();
}
} // namespace Platform

} // namespace kivro
