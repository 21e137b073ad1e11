#pragma once

#include "Kivro/Platform/Clock.h"
#include "Kivro/Platform/KeyMonitor.h"
#include "KivroCore/Notch/KivroKeyMachine.h"

#include <QObject>

#include <memory>
#include <optional>

namespace kivro {

class HUDModel;
class Settings;
struct AppActions;

// The special key (the right Alt key, or right Ctrl where the layout makes right Alt AltGr; see
// KeyMonitor) pressed on its own, whichever app is in front. A tap runs
// the write action, a double tap starts an edit session, a hold starts dictation (hands-free
// after a double tap) or shows that it needs a speech engine; while dictation records, a tap, a
// double tap or the end of a plain hold finishes it. On while "kivroKeyEnabled" is (true when unset or not a
// Boolean) and the desktop lets keys be watched. GUI thread only.
class KivroKey final : public QObject {
    Q_OBJECT
public:
    static constexpr double kTickInterval = 0.03;
    static constexpr double kHudSeconds = 2.5;

    // `actions` are the features the key runs; `hud` shows what it cannot do.
    KivroKey(Settings& settings, const AppActions& actions, HUDModel& hud, QObject* parent = nullptr);
    ~KivroKey() override;

    static bool enabled(const Settings& settings);
    // Installs the monitor when enabled and allowed, removes it otherwise. Called at launch, when
    // the desktop's permissions change and whenever the setting does.
    void apply();

    // Starts dictation, or shows on the HUD that it needs a speech engine.
    static void startDictation(const AppActions& actions, HUDModel& hud, bool locked);

    bool isInstalled() const { return m_installed; }
    bool isTicking() const { return m_ticker != nullptr; }

private:
    void install();
    void remove();
    void handle(KeyMonitor::Event event);
    void updateTicker();
    void dispatch(std::optional<KivroKeyAction> action);

    Settings& m_settings;
    const AppActions& m_actions;
    HUDModel& m_hud;
    KivroKeyMachine m_machine;
    bool m_installed = false;
    QMetaObject::Connection m_connection;
    std::unique_ptr<ClockTimer> m_ticker;
    bool m_rightOptionDown = false;
};

} // namespace kivro
