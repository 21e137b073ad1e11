#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace kivro::nowplaying {

// Cover images behind a player's art URL: a regular local file (file:) or one HTTPS GET, never
// more than kMaxBytes, never blocking the caller.
class Artwork final : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kMaxBytes = 4 * 1024 * 1024;
    static constexpr int kTimeoutMs = 5000;

    explicit Artwork(QObject* parent = nullptr);

    // Calls `done` on this object's thread with the bytes, or nothing when the URL gives none.
    void load(const QString& url, std::function<void(std::optional<QByteArray>)> done);

    // Reads a local file: only a regular file of at most kMaxBytes (a FIFO, a device or a larger
    // file gives nothing; opening never waits for a writer).
    static std::optional<QByteArray> readFile(const QString& path);

private:
    QNetworkAccessManager* m_network = nullptr;
};

} // namespace kivro::nowplaying
