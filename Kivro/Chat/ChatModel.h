#pragma once

#include "KivroCore/Chat/BriefKind.h"
#include "KivroCore/Support/Dates.h"

#include <QObject>
#include <QString>

#include <vector>

namespace kivro {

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

    static ChatModel& shared();
    explicit ChatModel(QObject* parent = nullptr);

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

signals:
    void messagesChanged();
    void busyChanged();
    void draftChanged();
    void unreadChanged();
    void visibleChanged();

private:
    void append(Message message);

    std::vector<Message> m_messages;
    bool m_busy = false;
    QString m_draft;
    bool m_unread = false;
    bool m_visible = false;
};

} // namespace kivro
