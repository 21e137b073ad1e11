#pragma once

#include "KivroCore/Support/Calendar.h"
#include "KivroCore/Support/Dates.h"

#include <QWidget>

#include <filesystem>
#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMessageBox;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace kivro {

class SymbolImage;

class MemoryModel;
class Settings;

// The Memory part of the Settings window: the Memory switch, pause, what is stored, retention,
// to-do sensitivity, the user's names, which apps and sites are read, forgetting, the way into the
// Memory window and the AI request log, and a warning when the disk is not encrypted.
class MemorySettingsSection final : public QWidget {
    Q_OBJECT
public:
    struct Clock {
        std::function<TimePoint()> now = [] { return dates::now(); };
        std::function<Calendar()> calendar = [] { return Calendar::current(); };
    };

    // `showTodos` opens the Memory window on its to-dos.
    MemorySettingsSection(MemoryModel& memory, Settings& settings, Clock clock,
                          std::function<void()> showTodos = {}, QWidget* parent = nullptr);

    // Whether the memory folder sits on an unencrypted disk; blocks on two child processes, so
    // never on the GUI thread.
    static bool diskEncryptionIsOff(const std::filesystem::path& folder);

    void saveSites();
    // Forgets from local midnight (not the 05:00 logical day) to now.
    void forgetToday();
    // Asks before forgetting everything; the box is returned open.
    QMessageBox* confirmForgetAll();
    void showLog();
    void setDiskWarning(bool on);

    QWidget* rows() const { return m_rows; }
    QLineEdit* sitesField() const { return m_sites; }
    QLineEdit* namesField() const { return m_names; }
    QPushButton* logButton() const { return m_log; }
    QWidget* diskWarning() const { return m_diskWarning; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void renderStatus();
    void renderStats();
    void renderApps();

    MemoryModel& m_memory;
    Settings& m_settings;
    Clock m_clock;
    QCheckBox* m_on;
    QWidget* m_rows;
    SymbolImage* m_statusIcon;
    QLabel* m_statusText;
    QPushButton* m_resume;
    QPushButton* m_allowAccessibility;
    QToolButton* m_pause;
    QWidget* m_storedRow;
    QLabel* m_stored;
    QComboBox* m_retention;
    QComboBox* m_sensitivity;
    QLineEdit* m_names;
    QCheckBox* m_quietGroups;
    QToolButton* m_appsToggle;
    QWidget* m_apps;
    QVBoxLayout* m_appsList;
    QLineEdit* m_sites;
    QPushButton* m_log;
    QWidget* m_diskWarning;
    int m_checks = 0;
};

} // namespace kivro
