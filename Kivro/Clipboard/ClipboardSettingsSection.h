#pragma once

#include <QWidget>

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

private:
    void refresh();

    ClipboardModel& m_clipboard;
    QPushButton* m_clearHistory;
};

} // namespace kivro
