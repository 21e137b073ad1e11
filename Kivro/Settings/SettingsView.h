#pragma once

#include "Kivro/Base/SettingsPages.h"
#include "Kivro/Settings/SettingsEnvironment.h"

#include <QCheckBox>
#include <QPushButton>
#include <QSpinBox>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace kivro {

class TrustPoll;

// The one settings form: the window's own sections (Notch, General, Updates, About) and the sections
// the features added to `pages`, each in its place, each on its own card. Switches reach their owners
// through their keys alone. While shown it re-reads accessibility trust every 1.5 s and, when trust
// changes, re-applies the media keys and then what the features asked to follow it.
class SettingsView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTrustPollMs = 1500;

    SettingsView(const SettingsEnvironment& env, const SettingsPages& pages, QWidget* parent = nullptr);
    ~SettingsView() override;

    // The sections' titles, top to bottom, as shown.
    QStringList sectionTitles() const;
    // The card that holds the section titled `title`, or null.
    QWidget* section(const QString& title) const;
    // The card that holds the section at `place`, or null when no such section is shown.
    QWidget* section(SettingsPlace place) const;
    // The title of a section's card.
    static QString sectionTitle(const QWidget* card);
    // A switch bound to a settings key; null when the form has none for it.
    QCheckBox* toggle(const QString& key) const;

    // Rows of the features' sections, found by name; null when their section is not shown.
    QWidget* accessibilityWarning() const {
        return findChild<QWidget*>(QStringLiteral("accessibilityWarning"));
    }
    QPushButton* openAccessibilitySettings() const {
        return findChild<QPushButton*>(QStringLiteral("openAccessibilitySettings"));
    }
    QPushButton* clearHistoryButton() const {
        return findChild<QPushButton*>(QStringLiteral("clearHistory"));
    }
    QSpinBox* focusStepper() const { return findChild<QSpinBox*>(QStringLiteral("focusMinutes")); }
    QSpinBox* restStepper() const { return findChild<QSpinBox*>(QStringLiteral("restMinutes")); }
    QCheckBox* loginToggle() const { return m_login; }
    QLabel* versionLabel() const { return m_version; }
    QLabel* aboutCaption() const { return m_credits; }
    TrustPoll& trustPoll() const { return *m_trust; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* makeNotch();
    QWidget* makeGeneral();
    QWidget* makeAbout();
    QWidget* newSection(const QString& title);
    void embed(const SettingsPages::Page& page, QWidget* section);
    void trustChanged(bool trusted);

    SettingsEnvironment m_env;
    SettingsPages m_pages;
    QVBoxLayout* m_sections;
    TrustPoll* m_trust;
    QCheckBox* m_login = nullptr;
    QPushButton* m_tour = nullptr;
    QLabel* m_version = nullptr;
    QLabel* m_credits = nullptr;
};

} // namespace kivro
