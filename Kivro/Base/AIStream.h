#pragma once

#include "KivroCore/AI/AIError.h"
#include "KivroCore/AI/SSEParser.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <optional>

class QNetworkReply;

namespace kivro {

class AIClient;
class ReplyWatch;

// One streamed answer of the AI service, as `AIClient::stream` returns it. The request starts on
// the next turn of the event loop, so signals connected right after the call miss nothing.
// It emits `piece` for each text in order, then exactly one of `finished` or `failed`.
// Cancelling it, or destroying it, stops the request.
class AIStream final : public QObject {
    Q_OBJECT
public:
    ~AIStream() override;

    const QString& path() const { return m_path; }
    // Every piece so far, joined.
    const QString& text() const { return m_text; }
    bool isDone() const { return m_terminal; }
    const std::optional<AIError>& error() const { return m_error; }

    void cancel();

signals:
    void piece(const QString& text);
    void finished();
    void failed(const kivro::AIError& error);

private:
    friend class AIClient;
    AIStream(QString path, AIClient* client);

    void attach(QNetworkReply* reply, std::chrono::milliseconds timeout);
    void readAvailable();
    void replyFinished();
    bool takeLine(const QByteArray& line);
    void finishNormally();
    void fail(const AIError& error);
    // How a stream that has ended lets go of its reply.
    enum class Leave { stop, drain };
    void detach(Leave how);

    QString m_path;
    QPointer<AIClient> m_client;
    QPointer<QNetworkReply> m_reply;
    ReplyWatch* m_watch = nullptr;
    int m_status = -1;
    QByteArray m_line;
    QByteArray m_errorBody;
    SSEParser m_parser;
    QString m_text;
    bool m_terminal = false;
    std::optional<AIError> m_error;
};

} // namespace kivro
