#include "Kivro/Media/LyricsModel.h"

#include "Kivro/Base/CoreText.h"
#include "Kivro/Base/SettingKeys.h"
#include "Kivro/Base/Settings.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <cmath>

#ifndef KIVRO_LYRICS_URL
#define KIVRO_LYRICS_URL "https://lrclib.net"
#endif
#ifndef KIVRO_DOWNLOAD_URL
#define KIVRO_DOWNLOAD_URL "https://nelu.com/kivro"
#endif

namespace kivro {

namespace {

std::optional<QString> optionalQt(const std::optional<std::string>& s) {
    if (!s)
        return std::nullopt;
    return QString::fromStdString(*s);
}

} // namespace

LyricsModel::LyricsModel(Settings& settings, QObject* parent) : QObject(parent), m_settings(settings) {
    // The switch takes effect at once for the track that plays.
    m_settings.watch(Keys::lyricsEnabled, this, [this] { trackChanged(m_last); });
}

QUrl LyricsModel::baseURL() const {
    const QString text = m_settings.value(Keys::lyricsBaseURL);
    if (!text.isEmpty()) {
        const QUrl url(text, QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        const bool loopback = url.host() == QLatin1String("127.0.0.1");
        if (url.isValid() && !url.host().isEmpty() && (scheme == "https" || (scheme == "http" && loopback)))
            return url;
    }
    return QUrl(QStringLiteral(KIVRO_LYRICS_URL));
}

QByteArray LyricsModel::userAgent() {
    return QByteArrayLiteral("Kivro (" KIVRO_DOWNLOAD_URL ")");
}

std::optional<QUrl> LyricsModel::requestURL(const QUrl& base, const QString& title,
                                            const std::optional<QString>& artist,
                                            const std::optional<QString>& album,
                                            std::optional<double> duration) {
    if (!artist)
        return std::nullopt;
    if (!base.isValid() || base.host().isEmpty())
        return std::nullopt;
    QUrl url = base;
    QString path = url.path();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path + QStringLiteral("/api/get"));
    // Every value percent-encoded, "+" and "&" included, so no server reads them as separators.
    QByteArray query = "track_name=" + QUrl::toPercentEncoding(title);
    query += "&artist_name=" + QUrl::toPercentEncoding(*artist);
    if (album)
        query += "&album_name=" + QUrl::toPercentEncoding(*album);
    if (duration && *duration > 0 && std::isfinite(*duration))
        query += "&duration=" + QByteArray::number(static_cast<qlonglong>(std::round(*duration)));
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

void LyricsModel::setLines(std::vector<LyricLine> lines) {
    if (lines == m_lines)
        return;
    m_lines = std::move(lines);
    emit linesChanged();
}

void LyricsModel::trackChanged(const NowPlaying& nowPlaying) {
    m_last = nowPlaying;
    const bool enabled = m_settings.value(Keys::lyricsEnabled);
    if (enabled && nowPlaying.hasMedia() && nowPlaying.title) {
        const QString key =
            qs(nowPlaying.artist) + QLatin1Char('|') + QString::fromStdString(*nowPlaying.title);
        if (m_key == key)
            return;
        m_key = key;
        setLines({});
        if (m_task) {
            m_task->disconnect(this);
            m_task->abort();
            m_task->deleteLater();
        }
        fetch(nowPlaying, key);
        return;
    }
    m_key.reset();
    setLines({});
}

void LyricsModel::fetch(const NowPlaying& nowPlaying, const QString& key) {
    const auto url =
        requestURL(baseURL(), QString::fromStdString(*nowPlaying.title), optionalQt(nowPlaying.artist),
                   optionalQt(nowPlaying.album), nowPlaying.duration);
    if (!url)
        return;
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    QNetworkRequest request(*url);
    request.setTransferTimeout(kTimeoutMs);
    request.setHeader(QNetworkRequest::UserAgentHeader, userAgent());
    QNetworkReply* reply = m_network->get(request);
    m_task = reply;
    auto tooLarge = std::make_shared<bool>(false);
    connect(reply, &QNetworkReply::downloadProgress, this, [reply, tooLarge](qint64 received, qint64 total) {
        if (received > kMaxBody || total > kMaxBody) {
            *tooLarge = true;
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, key, tooLarge] {
        reply->deleteLater();
        if (m_task == reply)
            m_task.clear();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (*tooLarge || reply->error() != QNetworkReply::NoError || status != 200)
            return;
        const QByteArray body = reply->read(kMaxBody + 1);
        if (body.size() > kMaxBody || m_key != key)
            return;
        const QJsonDocument document = QJsonDocument::fromJson(body);
        if (!document.isObject())
            return;
        const QJsonValue synced = document.object().value(QStringLiteral("syncedLyrics"));
        if (!synced.isString())
            return;
        auto lines = LRC::parse(synced.toString().toStdString());
        if (!lines.empty())
            setLines(std::move(lines));
    });
}

} // namespace kivro
