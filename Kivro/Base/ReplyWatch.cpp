#include "Kivro/Base/ReplyWatch.h"

#include <QNetworkReply>

namespace kivro {

ReplyWatch::ReplyWatch(QNetworkReply* reply, std::chrono::milliseconds timeout)
    : QObject(reply), m_reply(reply) {
    m_timer.setSingleShot(true);
    m_timer.setInterval(timeout);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_timedOut = true;
        m_reply->abort();
    });
    auto restart = [this] { m_timer.start(); };
    connect(reply, &QNetworkReply::metaDataChanged, this, restart);
    connect(reply, &QNetworkReply::readyRead, this, restart);
    connect(reply, &QNetworkReply::uploadProgress, this, restart);
    connect(reply, &QNetworkReply::finished, &m_timer, &QTimer::stop);
    m_timer.start();
}

int ReplyWatch::status(const QNetworkReply* reply) {
    const QVariant code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return code.isValid() ? code.toInt() : 0;
}

bool ReplyWatch::transportFailed() const {
    if (m_timedOut)
        return true;
    const auto error = m_reply->error();
    if (error == QNetworkReply::NoError)
        return false;
    // Without a status no answer came; with one, only the network-level errors (a connection
    // dropped mid-answer, a broken transfer) are failures of the exchange itself. The other
    // codes only restate the status.
    return status(m_reply) == 0 || error < QNetworkReply::ProxyConnectionRefusedError ||
           error == QNetworkReply::ProtocolFailure;
}

QString ReplyWatch::failureText() const {
    if (m_timedOut)
        return QStringLiteral("The request timed out.");
    return m_reply->errorString();
}

} // namespace kivro
