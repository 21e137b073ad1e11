#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QObject;

namespace kivro {

// GETs of small files from the maker's download host: never answered from a cache, limited in
// time, sent with Kivro's User-Agent, and read only up to a size limit (a larger reply is cut off
// and counts as failed). A reply still open when the fetcher goes ends unanswered. GUI thread only.
class SmallFetch final {
public:
    struct Reply {
        // The HTTP status, 0 when there was none.
        int status = 0;
        // The whole body; nothing when loading failed or the reply was too large.
        std::optional<QByteArray> body;
    };

    SmallFetch();
    ~SmallFetch();
    SmallFetch(const SmallFetch&) = delete;
    SmallFetch& operator=(const SmallFetch&) = delete;

    // Starts the GET; `done` runs once on the GUI thread, unless `context` is gone by then.
    void get(const QUrl& url, int timeoutMs, std::size_t maxBytes, QObject* context,
             std::function<void(const Reply&)> done);

    // The address in the setting `text` when it may stand in for the maker's host: https anywhere,
    // plain http only on 127.0.0.1 (a test's stand-in).
    static std::optional<QUrl> allowedOverride(const QString& text);

private:
    std::unique_ptr<QNetworkAccessManager> m_network;
};

} // namespace kivro
