#include "Kivro/Settings/SmallFetch.h"

#include "Kivro/Settings/Updater.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <memory>

namespace kivro {

SmallFetch::SmallFetch() : m_network(std::make_unique<QNetworkAccessManager>()) {}

SmallFetch::~SmallFetch() = default;

void SmallFetch::get(const QUrl& url, int timeoutMs, std::size_t maxBytes, QObject* context,
                     std::function<void(const Reply&)> done) {
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setTransferTimeout(timeoutMs);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Kivro/") + Updater::versionString());
    QNetworkReply* reply = m_network->get(request);
    auto body = std::make_shared<QByteArray>();
    auto tooLarge = std::make_shared<bool>(false);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, body, tooLarge, maxBytes] {
        if (*tooLarge)
            return;
        body->append(
            reply->read(static_cast<qint64>(maxBytes + 1 - std::min<std::size_t>(body->size(), maxBytes))));
        if (static_cast<std::size_t>(body->size()) > maxBytes) {
            *tooLarge = true;
            reply->abort();
        }
    });
    QPointer<QObject> guard(context);
    QObject::connect(reply, &QNetworkReply::finished, reply,
                     [reply, body, tooLarge, guard, maxBytes, done = std::move(done)] {
                         reply->deleteLater();
                         if (!guard)
                             return;
                         Reply out;
                         out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                         if (!*tooLarge && reply->error() == QNetworkReply::NoError) {
                             body->append(reply->read(static_cast<qint64>(maxBytes + 1)));
                             if (static_cast<std::size_t>(body->size()) <= maxBytes)
                                 out.body = *body;
                         }
                         done(out);
                     });
}

std::optional<QUrl> SmallFetch::allowedOverride(const QString& text) {
    if (text.isEmpty())
        return std::nullopt;
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return std::nullopt;
    if (url.scheme() == QLatin1String("https"))
        return url;
    if (url.scheme() == QLatin1String("http") && url.host() == QLatin1String("127.0.0.1"))
        return url;
    return std::nullopt;
}

} // namespace kivro
