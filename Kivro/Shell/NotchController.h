#pragma once

#include "Kivro/Base/NotchHost.h"
#include "Kivro/Base/NotchPages.h"
#include "Kivro/Base/NotchTab.h"
#include "Kivro/Platform/Clock.h"
#include "Kivro/Platform/PointerMonitor.h"
#include "Kivro/Shell/NotchEnvironment.h"
#include "KivroCore/Mascot/MascotSignal.h"
#include "KivroCore/Notch/ShakeDetector.h"

#include <QObject>
#include <QPoint>
#include <QPointF>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

class QWidget;

namespace kivro {

class NotchWindow;
class Settings;

// Owns the notch panels, one per chosen display: builds them from the settings and the screens,
// hides a display's notch while another program is full screen on it, and turns the pointer and
// Escape into notch behaviour and the pet's gaze, curiosity and reaction to a shake. Other parts of the app
// open the notch on a tab, collapse every notch, or anchor a picker to it. GUI thread only.
class NotchController final : public QObject, public NotchHost {
    Q_OBJECT
public:
    struct Options {
        bool enabled = true;
        bool allDisplays = false;
        bool expandOnHover = true;

        bool operator==(const Options&) const = default;
        // "notchEnabled" and "notchExpandOnHover" (on when unset or not a Boolean), "notchAllDisplays"
        // (off when unset; a number or text is read as a Boolean the usual way).
        static Options read(const Settings& settings);
    };

    static constexpr double kWing = 64;
    static constexpr double kFullScreenCheckDelay = 0.45;
    static constexpr double kClickSlop = 4;
    static constexpr double kNearSlop = 40;
    static constexpr double kShakeRadius = 320;

    explicit NotchController(const NotchEnvironment& env, QObject* parent = nullptr);
    ~NotchController() override;

    // Starts watching the settings, the screens, the desktop and the pointer; once.
    void start();
    // Expands the notch of the display under the pointer (else the first notch) on `tab`.
    void open(NotchTab tab, bool focus) override;
    void collapseAll() override;
    bool anyExpanded() const override;
    void stepAside() override;
    void comeBack() override;
    // What features put in the expanded notch; filled before start().
    NotchPages& pages() { return m_pages; }
    // The view of the first expanded notch, else of the first visible one; null when none.
    QWidget* anchorView() const;

    const std::map<std::uint32_t, std::unique_ptr<NotchWindow>>& windows() const { return m_windows; }

signals:
    // The windows were rebuilt for new settings or screens.
    void rebuilt();
    // The pointer was shaken while dragging; `at` in global Qt coordinates.
    void basketRequested(QPointF at);
    // The left button went up (the end of any drag).
    void dragEnded();
    // A notch was right-clicked: the app's menu is wanted at `globalPos` (Qt coordinates).
    void menuRequested(const QPoint& globalPos);
    // For the pet: every pointer event first says the user is here (a sleeping pet wakes), then
    // what the pet should hear (a shake by the notch, the pointer coming near or going away) and
    // where it should look (-1 to 1, across and down).
    void pointerActive();
    void petSignal(const kivro::MascotSignal& signal);
    void petGaze(double look, double lookY);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void installMonitors();
    void settingsChanged();
    void rebuild(const Options& options);
    void updateFullScreen();
    void scheduleFullScreenCheck();
    void handle(PointerMonitor::Event event);
    NotchWindow* firstVisible() const;

    NotchEnvironment m_env;
    std::map<std::uint32_t, std::unique_ptr<NotchWindow>> m_windows;
    NotchPages m_pages;
    std::optional<Options> m_applied;
    std::uint64_t m_dragBaseline = 0;
    bool m_cursorNear = false;
    ShakeDetector m_shake;
    bool m_started = false;
    double m_primaryBottom = 0;
    std::map<std::uint64_t, std::unique_ptr<ClockTimer>> m_fullScreenChecks;
    std::uint64_t m_nextCheck = 0;
    // The `stepAside()` calls not yet matched by `comeBack()`.
    int m_aside = 0;
};

} // namespace kivro
