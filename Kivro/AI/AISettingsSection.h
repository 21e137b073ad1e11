#pragma once

#include <QUrl>
#include <QWidget>

#include <filesystem>
#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;

namespace kivro {

class AIClient;
class Settings;
class TrustPoll;
class VerifySheet;

// The "AI (beta)" section of Settings: whether AI is on and the actions left today, Turn On
// through the human check, the last AI failure, the Kivro key switch with its accessibility
// warning, the request log shown in the file manager, and Turn Off.
class AISettingsSection final : public QWidget {
    Q_OBJECT
public:
    // `verifyPage` is the human check's page; `trust` is the Settings window's accessibility poll.
    AISettingsSection(AIClient& client, Settings& settings, TrustPoll& trust, QUrl verifyPage,
                      QWidget* parent = nullptr);
    ~AISettingsSection() override;

    QLabel* statusValue() const { return m_statusValue; }
    QWidget* statusRow() const { return m_onRow; }
    QWidget* turnOnRow() const { return m_offRow; }
    QPushButton* turnOnButton() const { return m_turnOn; }
    QWidget* failureRow() const { return m_failureRow; }
    QLabel* failureLabel() const { return m_failure; }
    QCheckBox* keySwitch() const { return m_keySwitch; }
    QLabel* keyHelp() const { return m_keyHelp; }
    QWidget* trustWarning() const { return m_trustWarning; }
    QPushButton* showSentButton() const { return m_showSent; }
    QPushButton* turnOffButton() const { return m_turnOff; }
    // The human-check sheet while it is open.
    VerifySheet* sheet() const { return m_sheet; }

    // What "Show What Was Sent" does with the log file; the file manager unless replaced.
    void setReveal(std::function<void(const std::filesystem::path&)> reveal) { m_reveal = std::move(reveal); }
    // Shows `file` selected in the file manager (else its folder opens).
    static void revealInFileManager(const std::filesystem::path& file);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void render();
    void keySwitched(bool on);
    void nameKey();
    void openSheet();

    AIClient& m_client;
    Settings& m_settings;
    TrustPoll& m_trust;
    QUrl m_verifyPage;
    std::function<void(const std::filesystem::path&)> m_reveal;
    VerifySheet* m_sheet = nullptr;

    QWidget* m_onRow;
    QLabel* m_statusValue;
    QWidget* m_offRow;
    QPushButton* m_turnOn;
    QWidget* m_failureRow;
    QLabel* m_failure;
    QCheckBox* m_keySwitch;
    QLabel* m_keyHelp;
    QWidget* m_trustWarning;
    QPushButton* m_showSent;
    QPushButton* m_turnOff;
};

} // namespace kivro
