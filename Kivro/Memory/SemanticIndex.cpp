#include "Kivro/Memory/SemanticIndex.h"

#include "Kivro/Memory/MemoryModel.h"

#include "KivroCore/Text/Unicode.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QThreadPool>

namespace kivro {

Q_LOGGING_CATEGORY(lcSemantic, "com.nelu.kivro.semantic")

SemanticIndex::SemanticIndex(Source source, const SentenceEmbedder& embedder, QObject* parent)
    : QObject(parent), m_source(std::move(source)), m_embedder(embedder) {
    // Passes run at low priority, one at a time, so embedding never competes with the user's work.
    m_pool.setMaxThreadCount(1);
    m_pool.setThreadPriority(QThread::LowestPriority);
}

void SemanticIndex::start() {
    m_timer = Platform::clock().schedule(kPassInterval, true, [this] { index(); });
    m_firstPass = Platform::clock().schedule(kFirstPass, false, [this] { index(); });
}

int SemanticIndex::runPass(MemoryStore& store, const SentenceEmbedder& embedder) {
    // Vectors of another embedder cannot be compared with this one's: drop them and make them
    // again, a batch per pass.
    try {
        if (store.state(kEmbedderKey) != embedder.id()) {
            store.recall().dropVectors(VectorKind::chunk);
            store.setState(kEmbedderKey, embedder.id());
        }
    } catch (const std::exception& error) {
        qCWarning(lcSemantic).noquote() << "embedder check failed:" << error.what();
        return 0;
    }
    std::vector<StoreRecall::ChunkText> chunks;
    try {
        chunks = store.recall().chunksNeedingVectors(kChunksPerPass);
    } catch (const std::exception& error) {
        qCWarning(lcSemantic).noquote() << "snippets to embed unreadable:" << error.what();
        return 0;
    }
    for (const auto& chunk : chunks) {
        // A chunk that cannot be embedded is marked done with a vector that matches nothing.
        std::vector<float> vector = embedder.vector(text::characterPrefix(chunk.text, kEmbeddedCharacters))
                                        .value_or(std::vector<float>{0.0f});
        try {
            store.recall().setVector(VectorKind::chunk, chunk.id, vector);
        } catch (const std::exception& error) {
            // Comes back in a later pass.
            qCDebug(lcSemantic).noquote() << "vector not stored:" << error.what();
        }
    }
    if (!chunks.empty())
        qCInfo(lcSemantic) << "embedded" << chunks.size() << "snippets";
    return static_cast<int>(chunks.size());
}

void SemanticIndex::index() {
    if (m_running || !m_source.isCapturing || !m_source.isCapturing())
        return;
    std::shared_ptr<MemoryStore> store = m_source.store ? m_source.store() : nullptr;
    if (!store)
        return;
    m_running = true;
    QPointer<SemanticIndex> self(this);
    const SentenceEmbedder* embedder = &m_embedder;
    m_pool.start([self, store, embedder] {
        const int count = runPass(*store, *embedder);
        QMetaObject::invokeMethod(
            self.data(),
            [self, count] {
                if (!self)
                    return;
                self->m_running = false;
                emit self->passFinished(count);
            },
            Qt::QueuedConnection);
    });
}

std::optional<std::vector<float>> SemanticIndex::vector(std::string_view text) const {
    return m_embedder.vector(text::characterPrefix(text, kEmbeddedCharacters));
}

std::vector<MemoryHit> SemanticIndex::search(std::string_view query, int limit) const {
    std::shared_ptr<MemoryStore> store = m_source.store ? m_source.store() : nullptr;
    if (!store)
        return {};
    auto queryVector = vector(query);
    if (!queryVector)
        return {};
    try {
        const auto nearest = store->recall().nearest(*queryVector, {VectorKind::chunk}, limit, kMinScore);
        std::vector<std::int64_t> ids;
        for (const auto& hit : nearest)
            ids.push_back(hit.ref);
        return store->recall().hits(ids);
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace kivro
