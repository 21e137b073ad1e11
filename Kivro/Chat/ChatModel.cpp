#include "Kivro/Chat/ChatModel.h"

#include <QUuid>

namespace kivro {

ChatModel& ChatModel::shared() {
    static ChatModel* instance = new ChatModel;
    return *instance;
}

ChatModel::ChatModel(QObject* parent) : QObject(parent) {}

void ChatModel::setMessages(std::vector<Message> messages) {
    if (m_messages == messages)
        return;
    m_messages = std::move(messages);
    emit messagesChanged();
}

void ChatModel::setBusy(bool busy) {
    if (m_busy == busy)
        return;
    m_busy = busy;
    emit busyChanged();
}

void ChatModel::setDraft(const QString& draft) {
    if (m_draft == draft)
        return;
    m_draft = draft;
    emit draftChanged();
}

void ChatModel::setUnread(bool unread) {
    if (m_unread == unread)
        return;
    m_unread = unread;
    emit unreadChanged();
}

void ChatModel::setVisible(bool visible) {
    if (m_visible == visible)
        return;
    m_visible = visible;
    emit visibleChanged();
}

void ChatModel::append(Message message) {
    message.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    message.date = dates::now();
    m_messages.push_back(std::move(message));
    emit messagesChanged();
    if (!m_visible)
        setUnread(true);
}

void ChatModel::reply(const QString& text) {
    Message message;
    message.kind = Message::Kind::assistant;
    message.text = text;
    append(std::move(message));
}

void ChatModel::addBrief(BriefKind kind, const QString& text) {
    Message message;
    message.kind = Message::Kind::brief;
    message.brief = kind;
    message.text = text;
    append(std::move(message));
}

void ChatModel::note(const QString& text, const QString& symbol) {
    Message message;
    message.kind = Message::Kind::note;
    message.symbol = symbol;
    message.text = text;
    append(std::move(message));
}

void ChatModel::clear() {
    setMessages({});
}

} // namespace kivro
