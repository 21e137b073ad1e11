#include "Kivro/Chat/ChatModel.h"

#include "Kivro/Base/AIClient.h"
#include "Kivro/Base/AIStream.h"
#include "Kivro/Chat/ChatSources.h"
#include "KivroCore/Chat/ReminderParser.h"
#include "KivroCore/Text/Unicode.h"

#include <QUuid>

namespace kivro {

ChatModel::ChatModel(QObject* parent) : QObject(parent) {}

ChatModel::~ChatModel() = default;

void ChatModel::setTurnEnvironment(TurnEnvironment environment) {
    m_turn = std::move(environment);
}

ChatModel::TurnEnvironment ChatModel::environment() const {
    TurnEnvironment env = m_turn;
    if (!env.now)
        env.now = dates::now;
    if (!env.calendar)
        env.calendar = Calendar::current;
    if (!env.runBrief)
        env.runBrief = [](BriefKind) {};
    if (!env.context)
        env.context = [] { return nlohmann::json::object(); };
    if (!env.pet)
        env.pet = [](const MascotSignal&) {};
    return env;
}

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

void ChatModel::append(Message message, bool marksUnread) {
    message.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    message.date = m_turn.now ? m_turn.now() : dates::now();
    m_messages.push_back(std::move(message));
    emit messagesChanged();
    if (marksUnread && !m_visible)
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

std::optional<BriefKind> ChatModel::briefRequest(const QString& line, int hour) {
    const QString lower = QString::fromStdString(text::lowercased(line.toStdString()));
    static const QString phrases[] = {QStringLiteral("brief me"), QStringLiteral("morning brief"),
                                      QStringLiteral("evening wrap"), QStringLiteral("wrap up my day")};
    if (std::ranges::none_of(phrases, [&](const QString& p) { return lower.contains(p); }))
        return std::nullopt;
    if (lower.contains(QStringLiteral("evening")) || lower.contains(QStringLiteral("wrap")))
        return BriefKind::evening;
    return hour >= 14 ? BriefKind::evening : BriefKind::morning;
}

nlohmann::json ChatModel::history(const std::vector<Message>& messages) {
    nlohmann::json entries = nlohmann::json::array();
    const std::size_t first = messages.size() > kHistoryWindow ? messages.size() - kHistoryWindow : 0;
    for (std::size_t i = first; i < messages.size(); ++i) {
        const Message& m = messages[i];
        const bool user = m.kind == Message::Kind::user;
        if (!user && !(m.kind == Message::Kind::assistant && !m.text.isEmpty()))
            continue;
        entries.push_back({{"role", user ? "user" : "assistant"},
                           {"content", text::characterPrefix(m.text.toStdString(), kHistoryLength)}});
    }
    if (entries.size() > kHistoryEntries)
        entries.erase(entries.begin(), entries.begin() + static_cast<long>(entries.size() - kHistoryEntries));
    return entries;
}

void ChatModel::send(const std::optional<QString>& text) {
    const QString line = (text ? *text : m_draft).trimmed();
    if (line.isEmpty() || m_busy)
        return;
    setDraft(QString());
    Message message;
    message.kind = Message::Kind::user;
    message.text = line;
    append(std::move(message), false);
    handle(line);
}

void ChatModel::handle(const QString& line) {
    const TurnEnvironment env = environment();
    const TimePoint now = env.now();
    const Calendar calendar = env.calendar();
    if (auto parsed = ReminderParser::parse(line.toStdString(), now, calendar)) {
        if (parsed->reminder) {
            if (auto failure = env.addReminder ? env.addReminder(*parsed->reminder) : std::nullopt) {
                reply(QStringLiteral("I couldn't save that reminder: %1.")
                          .arg(QString::fromStdString(failure->reason())));
                return;
            }
            Message message;
            message.kind = Message::Kind::reminder;
            message.reminderId = QString::fromStdString(parsed->reminder->id);
            message.text = QString::fromStdString(parsed->reminder->text);
            append(std::move(message), false);
            return;
        }
        std::string task = parsed->text;
        const std::string first = text::characterPrefix(task, 1);
        task = text::lowercased(first) + task.substr(first.size());
        reply(QStringLiteral("When should I remind you to ") + QString::fromStdString(task) +
              QStringLiteral("? Try \"at 5pm\", \"in 20 minutes\" or \"tomorrow at 9\"."));
        return;
    }
    if (auto kind = briefRequest(line, calendar.components(now).hour)) {
        env.runBrief(*kind);
        return;
    }
    if (!env.ai || !env.ai().installID()) {
        reply(
            QStringLiteral("Turn on AI in Settings to chat. Reminders already work: try \"remind me at 5 to "
                           "stretch\"."));
        return;
    }
    startTurn(line);
}

void ChatModel::startTurn(const QString& line) {
    const TurnEnvironment env = environment();
    nlohmann::json messages = history(m_messages);
    nlohmann::json context = env.context();
    Message answer;
    answer.kind = Message::Kind::assistant;
    append(std::move(answer), false);
    const QString id = m_messages.back().id;
    m_answerId = id;
    setBusy(true);
    env.pet(MascotSignal::assistantBusy(true));

    auto ask = [this, id, messages, context, env](nlohmann::json memory) mutable {
        if (memory.is_array() && !memory.empty())
            context["memory"] = std::move(memory);
        nlohmann::json body{
            {"messages", messages}, {"context", context}, {"locale", AIClient::locale().toStdString()}};
        m_stream = env.ai().stream(QStringLiteral("/v1/chat"), body);
        connect(m_stream.get(), &AIStream::piece, this,
                [this, id](const QString& piece) { appendToMessage(id, piece, false); });
        connect(m_stream.get(), &AIStream::finished, this, [this] { endTurn(); });
        connect(m_stream.get(), &AIStream::failed, this, [this, id](const AIError& error) {
            appendToMessage(id, QString::fromStdString(error.description()), true);
            endTurn();
        });
    };
    if (env.sources && env.sources->recall) {
        nlohmann::json earlier = messages;
        if (!earlier.empty())
            earlier.erase(earlier.end() - 1);
        env.sources->recall(line, earlier, std::move(ask));
    } else {
        ask(nlohmann::json::array());
    }
}

void ChatModel::appendText(const QString& id, const QString& piece) {
    appendToMessage(id, piece, false);
}

void ChatModel::appendToMessage(const QString& id, const QString& piece, bool asError) {
    // The answer is usually the last message: look from the end. Ids are unique, so the message
    // found is the same one a search from the start finds.
    for (int i = static_cast<int>(m_messages.size()) - 1; i >= 0; --i) {
        Message& m = m_messages[static_cast<std::size_t>(i)];
        if (m.id != id)
            continue;
        if (asError)
            m.text = m.text.isEmpty() ? piece : m.text + QStringLiteral("\n\n") + piece;
        else if (piece.isEmpty())
            return;
        else
            m.text += piece;
        emit messageTextChanged(i);
        emit messagesChanged();
        return;
    }
}

void ChatModel::endTurn() {
    if (m_stream) {
        m_stream->disconnect(this);
        m_stream.release()->deleteLater();
    }
    m_answerId.clear();
    if (!m_visible)
        setUnread(true);
    setBusy(false);
    environment().pet(MascotSignal::assistantBusy(false));
}

} // namespace kivro
