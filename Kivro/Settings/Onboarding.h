#pragma once

#include "Kivro/Settings/WelcomeParts.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <vector>

class QAbstractButton;
class QLabel;

namespace kivro {

class NotchHost;
class Settings;
struct SettingsHooks;

// The welcome tour's window: 520 × 480, black, made on the first show() and kept (closing only
// hides it, on the page it was on) until finish() releases it. The app holds one of these; a window
// still open goes with it. GUI thread only.
class Onboarding final {
public:
    static constexpr int kWidth = 520;
    static constexpr int kHeight = 480;

    // The settings the tour writes, the hooks it calls, what it shows of other features, and the
    // notch the finished tour opens on its home tab (none when empty).
    Onboarding(Settings& settings, const SettingsHooks& hooks, WelcomeParts parts,
               std::function<NotchHost&()> notch = {});
    ~Onboarding();
    Onboarding(const Onboarding&) = delete;
    Onboarding& operator=(const Onboarding&) = delete;

    // Brings the tour to the front, making its window when there is none.
    void show();
    // The tour was seen: stores "onboarded", closes the window and opens the notch's home tab
    // without keyboard focus.
    void finish();
    // The window, or null while there is none.
    QWidget* window() const { return m_window; }

private:
    Settings& m_settings;
    const SettingsHooks& m_hooks;
    WelcomeParts m_parts;
    std::function<NotchHost&()> m_notch;
    QPointer<QWidget> m_window;
};

// The tour's pager: page 0 unboxes the pet (it moves on by itself), page 1 offers the
// permissions, page 2 lists four tips. Pages 1 and 2 have the page dots and the button, which
// Return presses: "Continue", then "Let's go", which runs `done`.
class OnboardingView final : public QWidget {
    Q_OBJECT
public:
    OnboardingView(Settings& settings, const SettingsHooks& hooks, WelcomeParts parts,
                   std::function<void()> done, QWidget* parent = nullptr);

    int step() const { return m_step; }
    QWidget* page() const { return m_page; }
    QAbstractButton* button() const { return m_button; }
    QWidget* footer() const { return m_footer; }
    // The three page dots, lit as the step.
    const std::array<QWidget*, 3>& dots() const { return m_dots; }

    // Moves to `step` (only forward).
    void setStep(int step);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void advance();

    Settings& m_settings;
    const SettingsHooks& m_hooks;
    WelcomeParts m_parts;
    std::function<void()> m_done;
    int m_step = -1;
    QWidget* m_pageHolder;
    QWidget* m_page = nullptr;
    QWidget* m_footer;
    std::array<QWidget*, 3> m_dots{};
    QAbstractButton* m_button;
};

// The tour's last page: what the pet helps with.
class TipsStep final : public QWidget {
    Q_OBJECT
public:
    TipsStep(Settings& settings, WelcomeParts parts, QWidget* parent = nullptr);

    QLabel* title() const { return m_title; }
    // The tips' titles, in order.
    QStringList tipTitles() const;

private:
    QWidget* tip(const QString& symbol, const QString& title, const QString& detail,
                 QLabel** titleLabel = nullptr);
    // The clipboard's tip names its key as it works in this session.
    void nameClipboardKey();

    WelcomeParts m_parts;
    QLabel* m_title;
    QLabel* m_clipboardTip = nullptr;
    std::vector<QLabel*> m_titles;
};

} // namespace kivro
