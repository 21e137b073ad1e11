#pragma once

#include "KivroCore/Chat/BriefKind.h"
#include "KivroCore/Chat/Reminder.h"
#include "KivroCore/Mascot/MascotSignal.h"
#include "KivroCore/Support/Calendar.h"
#include "KivroCore/Support/Dates.h"
#include "KivroCore/Support/SaveFailure.h"

#include <QObject>
#include <QString>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kivro {

class AIClient;
class AIStream;
struct ChatSources;

// The notch chat's state: the conversation (in memory only, empty at each launch), the input's draft,
// the busy and unread marks, and the operations through which briefs, nudges and fired reminders post
// into it. GUI thread only.
class ChatModel final : public QObject {
    Q_OBJECT
public:
    struct Message {
        enum class Kind { brief, reminder, note, user, assistant };

        QString id;
        Kind kind = Kind::assistant;
        // The payload of the kind: the brief (brief), the reminder's id (reminder), the symbol (note).
        BriefKind brief = BriefKind::morning;
        QString reminderId;
        QString symbol;
        QString text;
        TimePoint date;

        bool operator==(const Message&) const = default;
    };

    // What a turn reaches beyond the conversation, filled where the app is put together. Without
    // a member: the wall clock, the zone's calendar, the app's AI client, reminders and sources; no
    // briefs, an empty context, no pet.
    struct TurnEnvironment {
        std::function<TimePoint()> now;
        std::function<Calendar()> calendar;
        // Absent: the AI is off.
        std::function<AIClient&()> ai;
        // Keeps the reminder; the failure when it could not be saved.
        std::function<std::optional<SaveFailure>(const Reminder&)> addReminder;
        std::function<void(BriefKind)> runBrief;
        std::function<nlohmann::json()> context;
        std::function<void(const MascotSignal&)> pet;
        // Absent: no memory recall.
        ChatSources* sources = nullptr;
    };

    static constexpr int kHistoryWindow = 13;
    static constexpr std::size_t kHistoryEntries = 12;
    static constexpr std::size_t kHistoryLength = 4000;

    explicit ChatModel(QObject* parent = nullptr);
    ~ChatModel() override;

    void setTurnEnvironment(TurnEnvironment environment);

    // Sends `text`, or the draft without one: tried as a reminder, as a request for a brief, and
    // then asked of the AI service, whose answer streams into the conversation. A blank line or a
    // line sent while an answer streams is dropped and the draft stays.
    void send(const std::optional<QString>& text = std::nullopt);

    // The "messages" of a chat request: the allowed entries among the last 13 messages, at most
    // 12, each cut to 4000 characters, oldest first.
    static nlohmann::json history(const std::vector<Message>& messages);
    // The brief a line asks for, by its words and the hour; nothing when it asks for none.
    static std::optional<BriefKind> briefRequest(const QString& line, int hour);

    const std::vector<Message>& messages() const { return m_messages; }
    bool busy() const { return m_busy; }
    const QString& draft() const { return m_draft; }
    bool unread() const { return m_unread; }
    bool visible() const { return m_visible; }

    // Observers hear of a change only when the new value differs.
    void setMessages(std::vector<Message> messages);
    void setBusy(bool busy);
    void setDraft(const QString& draft);
    void setUnread(bool unread);
    void setVisible(bool visible);

    // An assistant message (a fixed reply).
    void reply(const QString& text);
    void addBrief(BriefKind kind, const QString& text);
    // A short system note: a fired reminder, a nudge, a failure. `symbol` names its icon.
    void note(const QString& text, const QString& symbol);
    // Empties the conversation only; a running turn, the draft and the marks stay.
    void clear();
    // Appends a piece of a streamed answer to the message with this id; dropped when the
    // conversation no longer holds it.
    void appendText(const QString& id, const QString& piece);

signals:
    void messagesChanged();
    // Only the text of the message at `index` changed (a streaming answer grew).
    void messageTextChanged(int index);
    void busyChanged();
    void draftChanged();
    void unreadChanged();
    void visibleChanged();

private:
    void append(Message message, bool marksUnread = true);
    void handle(const QString& line);
    void startTurn(const QString& line);
    void appendToMessage(const QString& id, const QString& piece, bool asError);
    void endTurn();
    TurnEnvironment environment() const;

    TurnEnvironment m_turn;
    std::unique_ptr<AIStream> m_stream;
    QString m_answerId;

    std::vector<Message> m_messages;
    bool m_busy = false;
    QString m_draft;
    bool m_unread = false;
    bool m_visible = false;
};

} // namespace kivro
