#pragma once

#include "Kivro/Settings/WelcomeParts.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace kivro {

class Settings;
struct SettingsHooks;
class TrustPoll;

// One offer of the permissions page: symbol, title and detail, then a check mark once granted or
// an "Allow" button that asks for it.
class PermissionRow final : public QWidget {
    Q_OBJECT
public:
    PermissionRow(const QString& symbol, const QString& title, const QString& detail,
                  QWidget* parent = nullptr);

    void setGranted(bool granted);
    bool granted() const { return m_granted; }
    QString title() const;
    QPushButton* allowButton() const { return m_allow; }

signals:
    void allowClicked();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_granted = false;
    QLabel* m_title;
    QPushButton* m_allow;
    QWidget* m_check;
};

// Page 1 of the welcome tour: the optional permissions that make the pet useful. Accessibility
// is re-read every second while the page is shown (a grant made elsewhere shows up, and the
// media keys are re-applied); the volume row is ticked while that display is on and allowed;
// calendar access follows the calendar model; login and the coding agents' hooks change only
// through their own "Allow".
class PermissionsStep final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTrustPollMs = 1000;

    PermissionsStep(Settings& settings, const SettingsHooks& hooks, WelcomeParts parts,
                    QWidget* parent = nullptr);

    PermissionRow* volumeRow() const { return m_volume; }
    // Null when no coding agent is installed.
    PermissionRow* agentsRow() const { return m_agents; }
    PermissionRow* loginRow() const { return m_login; }
    QList<PermissionRow*> rows() const;
    QLabel* title() const { return m_title; }
    TrustPoll& trustPoll() const { return *m_trust; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refreshVolume();
    void refreshCalendar();

    Settings& m_settings;
    const SettingsHooks& m_hooks;
    WelcomeParts m_parts;
    TrustPoll* m_trust;
    QLabel* m_title;
    PermissionRow* m_volume;
    PermissionRow* m_calendar;
    PermissionRow* m_agents = nullptr;
    PermissionRow* m_login;
};

} // namespace kivro
