#pragma once

#include "KivroCore/Media/LRC.h"
#include "KivroCore/Media/NowPlaying.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;

namespace kivro {

class Settings;

// The synced lyric lines of the track that plays, from the lyrics service, while "lyricsEnabled"
// is on. A track is known by its artist and title: a new position, play state, album or duration
// never fetches again, and a result that arrives for a track no longer current is dropped.
// GUI thread only.
class LyricsModel final : public QObject {
    Q_OBJECT
public:
    static constexpr int kTimeoutMs = 8000;
    static constexpr qint64 kMaxBody = 1024 * 1024;

    explicit LyricsModel(Settings& settings, QObject* parent = nullptr);

    const std::vector<LyricLine>& lines() const { return m_lines; }
    const std::optional<QString>& key() const { return m_key; }

    // After every change of what plays.
    void trackChanged(const NowPlaying& nowPlaying);

    // The service: "lyricsBaseURL" when it is an https address (http only on 127.0.0.1), else the
    // address the app was built with.
    QUrl baseURL() const;
    // The "/api/get" request for a track; absent without an artist.
    static std::optional<QUrl> requestURL(const QUrl& base, const QString& title,
                                          const std::optional<QString>& artist,
                                          const std::optional<QString>& album,
                                          std::optional<double> duration);
    static QByteArray userAgent();

signals:
    void linesChanged();

private:
    void setLines(std::vector<LyricLine> lines);
    void fetch(const NowPlaying& nowPlaying, const QString& key);

    Settings& m_settings;
    std::vector<LyricLine> m_lines;
    std::optional<QString> m_key;
    NowPlaying m_last;
    QNetworkAccessManager* m_network = nullptr;
    QPointer<QNetworkReply> m_task;
};

} // namespace kivro
