#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>

class QNetworkReply;

namespace kivro {

// Watches one reply of the AI service: when nothing arrives for `timeout` the reply is aborted
// and counts as timed out, so a service that answers slowly or never cannot hold a request
// forever. Lives as a child of the reply.
class ReplyWatch final : public QObject {
public:
    ReplyWatch(QNetworkReply* reply, std::chrono::milliseconds timeout);

    // The HTTP status, or 0 when no HTTP answer arrived.
    static int status(const QNetworkReply* reply);
    // True when the exchange itself failed (no answer, a broken or timed-out transfer), as
    // opposed to the service answering with an error status.
    bool transportFailed() const;
    // The failure's description for the user.
    QString failureText() const;

private:
    QNetworkReply* m_reply;
    QTimer m_timer;
    bool m_timedOut = false;
};

} // namespace kivro
