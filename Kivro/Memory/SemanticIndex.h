#pragma once

#include "KivroCore/Memory/Recall/SentenceEmbedder.h"
#include "KivroCore/Memory/Store/MemoryStore.h"

#include "Kivro/Platform/Clock.h"

#include <QObject>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kivro {

// Search by meaning over captured text. In the background it gives the stored chunks sentence
// vectors, a bounded batch per pass; a search embeds the query the same way and returns the
// nearest chunks. `start()`, `index()` and the pass state belong to the GUI thread.
class SemanticIndex final : public QObject {
    Q_OBJECT
public:
    static constexpr double kFirstPass = 60;
    static constexpr double kPassInterval = 600;
    static constexpr int kChunksPerPass = 300;
    static constexpr std::size_t kEmbeddedCharacters = 1000;
    static constexpr float kMinScore = HashedSentenceEmbedder::kMatchThreshold;
    // The state-table key that names the embedder the stored chunk vectors came from.
    static constexpr std::string_view kEmbedderKey = "sentenceEmbedder";

    // The memory model's capture state and store.
    struct Source {
        std::function<bool()> isCapturing;
        std::function<std::shared_ptr<MemoryStore>()> store;
    };

    SemanticIndex(Source source, const SentenceEmbedder& embedder, QObject* parent = nullptr);

    void start();
    // Starts one background pass unless one runs or memory is not capturing.
    void index();
    bool isRunning() const { return m_running; }

    // Nothing when the text holds nothing to embed. Any thread.
    std::optional<std::vector<float>> vector(std::string_view text) const;
    // Best first; empty on any failure. Any thread.
    std::vector<MemoryHit> search(std::string_view query, int limit) const;

    // One pass on the calling thread: the vectors of up to kChunksPerPass chunks; returns how many
    // chunks it read.
    static int runPass(MemoryStore& store, const SentenceEmbedder& embedder);

signals:
    void passFinished(int chunks);

private:
    Source m_source;
    const SentenceEmbedder& m_embedder;
    QThreadPool m_pool;
    std::unique_ptr<ClockTimer> m_timer;
    std::unique_ptr<ClockTimer> m_firstPass;
    bool m_running = false;
};

} // namespace kivro
