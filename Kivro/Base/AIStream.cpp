#include "Kivro/Base/AIStream.h"

#include "Kivro/Base/AIClient.h"
#include "Kivro/Base/ReplyWatch.h"

#include "KivroCore/AI/AIProtocol.h"
#include "KivroCore/Text/Unicode.h"

#include <QNetworkReply>

namespace kivro {

AIStream::AIStream(QString path, AIClient* client) : m_path(std::move(path)), m_client(client) {}

AIStream::~AIStream() {
    cancel();
}

void AIStream::cancel() {
    if (m_terminal)
        return;
    m_terminal = true;
    QString reason = QStringLiteral("Operation canceled");
    if (m_reply) {
        m_reply->abort();
        reason = m_reply->errorString();
    }
    detach(Leave::stop);
    // A stopped stream still counts as a failure of its request; nobody listens any more.
    if (m_client)
        m_client->recordFailure(m_path, reason);
}

void AIStream::attach(QNetworkReply* reply, std::chrono::milliseconds timeout) {
    m_reply = reply;
    m_watch = new ReplyWatch(reply, timeout);
    connect(reply, &QNetworkReply::readyRead, this, &AIStream::readAvailable);
    connect(reply, &QNetworkReply::finished, this, &AIStream::replyFinished);
}

void AIStream::readAvailable() {
    if (m_terminal || !m_reply || !m_reply->isOpen())
        return;
    if (m_status < 0)
        m_status = ReplyWatch::status(m_reply);
    if (m_status != 200) {
        // An error answer matters only for its start; past the limit the rest is left unread.
        const qint64 room = static_cast<qint64>(ai::kErrorBodyLimit + 1) - m_errorBody.size();
        if (room > 0)
            m_errorBody += m_reply->read(room);
        if (m_errorBody.size() > static_cast<qsizetype>(ai::kErrorBodyLimit)) {
            const int status = m_status;
            if (m_client)
                m_client->forgetInstallIfRejected(status);
            fail(ai::errorFor(status, m_errorBody.toStdString()));
        }
        return;
    }
    const QByteArray bytes = m_reply->readAll();
    qsizetype start = 0;
    for (qsizetype feed; (feed = bytes.indexOf('\n', start)) >= 0; start = feed + 1) {
        m_line += bytes.mid(start, feed + 1 - start);
        const QByteArray line = std::exchange(m_line, {});
        if (!takeLine(line))
            return;
    }
    m_line += bytes.mid(start);
}

// Feeds one whole line to the parser and acts on the events it completes; false once the
// stream has ended.
bool AIStream::takeLine(const QByteArray& line) {
    const std::string valid = text::toUtf8(text::toUnicode(std::string_view(line.constData(), line.size())));
    for (const SSEEvent& event : m_parser.feed(valid)) {
        const ai::StreamAction action = ai::actionFor(event);
        switch (action.kind) {
        case ai::StreamAction::Kind::yield: {
            const QString chunk = QString::fromStdString(action.text);
            m_text += chunk;
            QPointer<AIStream> alive(this);
            emit piece(chunk);
            if (!alive || m_terminal)
                return false;
            break;
        }
        case ai::StreamAction::Kind::done:
            finishNormally();
            return false;
        case ai::StreamAction::Kind::fail:
            fail(*action.error);
            return false;
        case ai::StreamAction::Kind::ignore:
            break;
        }
    }
    return true;
}

void AIStream::replyFinished() {
    if (m_terminal || !m_reply)
        return;
    if (m_watch->transportFailed()) {
        // Bytes that arrived before the break still count.
        readAvailable();
        if (!m_terminal)
            fail(AIError::network(m_watch->failureText().toStdString()));
        return;
    }
    readAvailable();
    if (m_terminal)
        return;
    if (m_status == 200) {
        // An unfinished last line is never fed.
        fail(ai::endedWithoutDone());
        return;
    }
    const int status = m_status;
    if (m_client)
        m_client->forgetInstallIfRejected(status);
    fail(ai::errorFor(status, m_errorBody.toStdString()));
}

void AIStream::finishNormally() {
    m_terminal = true;
    detach(Leave::drain);
    if (m_client)
        m_client->streamEndedWithDone();
    emit finished();
}

void AIStream::fail(const AIError& error) {
    m_terminal = true;
    m_error = error;
    detach(Leave::stop);
    if (m_client)
        m_client->recordFailure(m_path, QString::fromStdString(error.description()));
    emit failed(error);
}

void AIStream::detach(Leave how) {
    if (!m_reply)
        return;
    QNetworkReply* reply = m_reply;
    m_reply = nullptr;
    m_watch = nullptr;
    reply->disconnect(this);
    if (reply->isFinished()) {
        reply->deleteLater();
    } else if (how == Leave::drain) {
        // The answer's end follows "done" at once; letting it arrive keeps the connection for
        // the next request. The reply's watch still cuts off an answer that never ends.
        connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    } else {
        // An error answer is left to stop when it is deleted: aborting a reply that carries an
        // HTTP error only makes the network layer complain.
        if (m_status == 200)
            reply->abort();
        reply->deleteLater();
    }
}

} // namespace kivro
