#pragma once

#include "Kivro/Chat/ChatModel.h"

#include <QWidget>

#include <functional>
#include <map>

class QLabel;
class QLineEdit;
class QScrollArea;
class QStackedWidget;
class QTimer;
class QVBoxLayout;

namespace kivro {

class IconButton;
class NotchStatus;
class ReminderStore;
class SymbolImage;

// The notch's chat tab: the conversation with its rows, the suggestions of an empty conversation,
// and the input line. Shown, it marks the chat read and takes dictation for itself.
class ChatPanel final : public QWidget {
    Q_OBJECT
public:
    // Where dictated text goes while the panel is shown: the dictation route of the app.
    struct DictationRoute {
        std::function<QString()> owner;
        std::function<void(const QString& owner, std::function<void(const QString&)> redirect)> set;
        std::function<void()> clear;
    };

    static const QStringList& suggestions();

    // `status` carries the chat's unread mark to the tab bar; without a `route`, dictation goes
    // where it would anyway.
    ChatPanel(ChatModel& chat, ReminderStore& reminders, NotchStatus& status, DictationRoute route = {},
              QWidget* parent = nullptr);
    ~ChatPanel() override;

    QLineEdit* input() const { return m_input; }
    IconButton* clearButton() const { return m_clear; }
    bool showsEmptyState() const;
    QWidget* suggestionButton(int index) const;
    // The widget of the message with this id; nothing when it has no row.
    QWidget* row(const QString& id) const;
    QScrollArea* list() const { return m_scroll; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void syncRows();
    void textChanged(int index);
    void flushText();
    void refreshSettled();
    void busyChanged();
    void scrollToEnd();

    ChatModel& m_chat;
    ReminderStore& m_reminders;
    DictationRoute m_route;
    QStackedWidget* m_body;
    QWidget* m_empty;
    QList<QWidget*> m_suggestions;
    QScrollArea* m_scroll;
    QWidget* m_listContent;
    // Every row but the last sits in `m_settled`, the last in `m_tail`: a streaming answer grows
    // the last row, and only the tail is laid out again while the settled rows keep their sizes.
    QWidget* m_settled;
    QVBoxLayout* m_rows;
    QVBoxLayout* m_tail;
    // The message whose text changed since the row was last updated; rows follow once per turn of
    // the event loop however many pieces arrive in it.
    int m_pendingText = -1;
    QTimer* m_textTimer;
    bool m_textOnly = false;
    // The app's parts go in the reverse order of their making: at quit the conversation may go
    // before the notch that shows this panel closes it.
    bool m_chatGone = false;
    std::map<QString, QWidget*> m_rowById;
    SymbolImage* m_symbol;
    QLineEdit* m_input;
    IconButton* m_clear;
};

} // namespace kivro
