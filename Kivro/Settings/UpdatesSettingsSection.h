#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;

namespace kivro {

class Updater;

// The "Updates" section of Settings: the automatic check switch, the running version with the
// last check, and "Check Now".
class UpdatesSettingsSection final : public QWidget {
    Q_OBJECT
public:
    explicit UpdatesSettingsSection(Updater& updater, QWidget* parent = nullptr);

    QLabel* version() const { return m_version; }

protected:
    // "Last checked" is relative to now.
    void showEvent(QShowEvent* event) override;

private:
    void refresh();

    Updater& m_updater;
    QCheckBox* m_autoCheck;
    QLabel* m_version;
    QLabel* m_lastChecked;
    QPushButton* m_checkNow;
    QLabel* m_footer;
};

} // namespace kivro
