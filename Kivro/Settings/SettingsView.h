#pragma once

#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QVBoxLayout;

namespace kivro {

class PetSettingsSection;
class TrustPoll;
class UpdatesSettingsSection;

// The one settings form: the app's own switches bound to their settings keys, and every feature's
// section, in a fixed order, each on its own card. A switch whose owner must react calls the owner's apply;
// switches whose owners watch the settings call nothing. While shown it re-reads accessibility trust every
// 1.5 s and re-applies the media keys and the typing monitor when trust changes.
class SettingsView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTrustPollMs = 1500;

    explicit SettingsView(QWidget* parent = nullptr);
    ~SettingsView() override;

    // The sections' titles, top to bottom, as shown.
    QStringList sectionTitles() const;
    // The card that holds the section titled `title`, or null.
    QWidget* section(const QString& title) const;
    // A switch bound to a settings key; null when the form has none for it.
    QCheckBox* toggle(const QString& key) const;

    PetSettingsSection* petSection() const { return m_pet; }
    QWidget* accessibilityWarning() const { return m_warning; }
    QPushButton* openAccessibilitySettings() const { return m_openSettings; }
    QPushButton* clearHistoryButton() const { return m_clearHistory; }
    QWidget* calendarAllowRow() const { return m_calendarAllow; }
    QSpinBox* focusStepper() const { return m_focus; }
    QSpinBox* restStepper() const { return m_rest; }
    QCheckBox* loginToggle() const { return m_login; }
    QPushButton* welcomeTourButton() const { return m_tour; }
    QLabel* versionLabel() const { return m_version; }
    QLabel* aboutCaption() const { return m_credits; }
    TrustPoll& trustPoll() const { return *m_trust; }

    // The desktop's accessibility settings, or an empty program when none is installed.
    static QStringList accessibilitySettingsCommand();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* addSection(const QString& title);
    QWidget* embed(const QString& title, QWidget* section);
    // A switch that shows and writes a key and follows it when it changes elsewhere.
    template <typename Key>
    QCheckBox* addToggle(QWidget* section, const Key& key, const QString& title,
                         std::function<void(bool)> changed = {});
    QLabel* addFooter(QWidget* section, const QString& text);
    void promptIfUntrusted(bool on);
    void trustChanged(bool trusted);
    void refreshWarning();
    void refreshCalendar();
    void refreshClipboard();

    QVBoxLayout* m_sections;
    TrustPoll* m_trust;
    PetSettingsSection* m_pet = nullptr;
    QWidget* m_warning = nullptr;
    QPushButton* m_openSettings = nullptr;
    QPushButton* m_clearHistory = nullptr;
    QCheckBox* m_calendarToggle = nullptr;
    QWidget* m_calendarAllow = nullptr;
    QLabel* m_calendarHint = nullptr;
    QSpinBox* m_focus = nullptr;
    QSpinBox* m_rest = nullptr;
    QCheckBox* m_login = nullptr;
    QPushButton* m_tour = nullptr;
    QLabel* m_version = nullptr;
    QLabel* m_credits = nullptr;
};

} // namespace kivro
