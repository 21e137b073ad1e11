#pragma once

#include "Kivro/Agents/AgentHub.h"

#include <QWidget>

#include <memory>

class QLabel;
class QTextEdit;

namespace kivro {

class PillButton;

// The oldest waiting permission request: which agent wants which tool where, the command or path
// it will use, a countdown to the hand-back, and Allow, Deny or Ask in terminal.
class PermissionCard final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDetailLines = 3;
    static constexpr std::size_t kDetailCharacters = 300;

    PermissionCard(AgentHub& hub, AgentHub::PermissionPrompt prompt, int more, QWidget* parent = nullptr);
    ~PermissionCard() override;

    const AgentHub::PermissionPrompt& prompt() const { return m_prompt; }
    QString title() const;
    QString countdownText() const;
    // The detail as shown (at most three lines, "…" where cut); empty without a detail.
    QString shownDetail() const;
    bool detailIsCut() const { return m_detailCut; }

    // Whole seconds left until the hub hands the prompt back, never below 0.
    static int secondsLeft(TimePoint created, TimePoint now);
    // The received detail cut to three lines; `cut` says whether anything was left out, or the
    // agent's own cut at 300 characters may have been made.
    static QString detailLines(const std::string& detail, bool& cut);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void tick();

    AgentHub& m_hub;
    AgentHub::PermissionPrompt m_prompt;
    QLabel* m_countdown;
    QTextEdit* m_detail = nullptr;
    bool m_detailCut = false;
    std::unique_ptr<ClockTimer> m_ticker;
};

} // namespace kivro
