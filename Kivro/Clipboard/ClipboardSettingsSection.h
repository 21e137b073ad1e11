#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace kivro {

class ClipboardModel;
class Settings;

// The "Clipboard" section of Settings: keeping the history, its key, and clearing what is not pinned.
class ClipboardSettingsSection final : public QWidget {
    Q_OBJECT
public:
    ClipboardSettingsSection(Settings& settings, ClipboardModel& clipboard, QWidget* parent = nullptr);

    QPushButton* clearHistoryButton() const { return m_clearHistory; }
    // The key that opens the clipboard, as it works in this session.
    QLabel* keyLabel() const { return m_key; }

private:
    void refresh();
    void showKey();

    ClipboardModel& m_clipboard;
    QLabel* m_key = nullptr;
    QPushButton* m_clearHistory;
};

} // namespace kivro
