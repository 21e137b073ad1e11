#pragma once

#include "Kivro/Platform/SpeechEngine.h"

#include <atomic>
#include <functional>
#include <mutex>

namespace kivro {

// Speech engines that hear what the test says they hear. Everything here may be called from the
// dictation worker; the counters are atomic and `heard` is read under the lock.
class FakeSpeechEngines final : public SpeechEngines {
public:
    class Engine final : public SpeechEngine {
    public:
        explicit Engine(FakeSpeechEngines& owner) : m_owner(owner) {}
        ~Engine() override { ++m_owner.unloads; }

        std::vector<std::string> transcribe(const std::vector<float>& samples,
                                            const SpeechOptions& options) override {
            std::lock_guard lock(m_owner.mutex);
            // The warm-up's second of noise is counted apart from the user's recordings.
            if (samples.size() == std::size_t(kSampleRate) && m_owner.warmups < m_owner.loads) {
                ++m_owner.warmups;
                return {"warm-up"};
            }
            ++m_owner.transcriptions;
            m_owner.lastOptions = options;
            m_owner.lastSampleCount = samples.size();
            if (!m_owner.failure.empty())
                throw SpeechError(m_owner.failure);
            return m_owner.heard;
        }
        std::optional<std::vector<int>> encode(const std::string& text) override {
            if (!m_owner.tokenizer)
                return std::nullopt;
            return m_owner.tokenizer(text);
        }

    private:
        FakeSpeechEngines& m_owner;
    };

    std::vector<std::string> languages() const override { return understood; }
    bool followsCustomWords() const override { return customWords; }
    std::optional<std::filesystem::path> packagedModel() const override { return packaged; }
    std::unique_ptr<SpeechEngine> load(const std::filesystem::path& folder) override {
        std::lock_guard lock(mutex);
        ++loads;
        loadedFrom = folder;
        if (!loadFailure.empty())
            throw SpeechError(loadFailure);
        return std::make_unique<Engine>(*this);
    }

    std::mutex mutex;
    std::vector<std::string> understood; // every language, and it finds the spoken one, when empty
    bool customWords = true;
    std::optional<std::filesystem::path> packaged;
    std::vector<std::string> heard;
    std::string failure;     // thrown by transcribe when set
    std::string loadFailure; // thrown by load when set
    std::function<std::vector<int>(const std::string&)> tokenizer;
    std::atomic<int> loads = 0;
    std::atomic<int> warmups = 0;
    std::atomic<int> unloads = 0;
    std::atomic<int> transcriptions = 0;
    std::filesystem::path loadedFrom;
    SpeechOptions lastOptions;
    std::size_t lastSampleCount = 0;
};

} // namespace kivro
