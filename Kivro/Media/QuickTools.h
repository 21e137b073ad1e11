#pragma once

#include "Kivro/Media/ScreenPicker.h"
#include "Kivro/Platform/DesktopScreenshot.h"
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

class QDateTime;
class QImage;

namespace kivro {

class HUDModel;
class NotchHost;
class Settings;

// The tools tab's one-shot tools: the microphone's mute, a colour picked anywhere on screen and
// copied as "#RRGGBB", and the text of a screen area copied through text recognition. On X11 the
// screen is read directly; in a Wayland session the desktop's own picker and screenshot tool choose
// the colour and the area, since XWayland shows Kivro no other app's pixels. GUI thread.
class QuickTools final : public QObject {
    Q_OBJECT
public:
    // Reads the text of one image file onto the clipboard with its own HUD, and calls `finished`
    // (on the GUI thread) when recognition has ended, whatever the outcome.
    using CopyText = std::function<void(const QString& imagePath, std::function<void()> finished)>;

    QuickTools(Settings& settings, HUDModel& hud, QObject* parent = nullptr);
    ~QuickTools() override;

    bool micMuted() const { return m_micMuted; }
    // Reads the microphone's state again (the tab does so each time it is shown).
    void refreshMic();

    void toggleMic();
    void pickColor();
    void captureScreenText();

    // The text recognition the screen-text tool hands its grab to; unset, the grab is dropped.
    void setCopyText(CopyText copyText) { m_copyText = std::move(copyText); }
    // The notch the pickers collapse first, so it covers nothing; none until set.
    void setNotch(NotchHost* notch) { m_notch = notch; }
    // The folder the grab waits in: $XDG_RUNTIME_DIR/kivro, private to the user.
    static QString grabFolder();
    // The picker on screen, if one is (tests).
    ScreenPicker* picker() const { return m_picker.get(); }

signals:
    void micMutedChanged(bool muted);

private:
    void setMicMuted(bool muted);
    // Collapses every notch; the seconds until the collapse has been drawn.
    double collapseNotch();
    // Runs `pick` once the collapsed notch has been drawn; a newer pick replaces a pending one.
    void afterCollapse(std::function<void()> pick);
    // Runs `ask` once every notch is off the screen; `ask` calls the function it is given when the
    // desktop has answered, which brings the notch back. A newer ask replaces a pending one.
    void outOfSight(std::function<void(std::function<void()> back)> ask);
    void showPicker(ScreenPicker::Mode mode);
    // The desktop's tools, in a Wayland session.
    void askDesktopForColor();
    void askDesktopForScreenshot();
    // False, after saying so, when the desktop is known to offer no screenshot service.
    bool desktopOffersScreenshots();
    void showFailure(const QString& label);
    // What a tool says when the desktop's answer is a cancel, or a failure.
    struct Words {
        const char* cancelled;
        const char* failed;
    };
    // True for an answer to use; otherwise shows what came of it, in `words`.
    bool usable(DesktopScreenshot::Outcome outcome, const Words& words);
    void pictureTaken(const QString& file, const QDateTime& asked);
    void colorPicked(const QColor& color);
    void areaSelected(const QImage& image);

    Settings& m_settings;
    HUDModel& m_hud;
    NotchHost* m_notch = nullptr;
    CopyText m_copyText;
    bool m_micMuted = false;
    std::unique_ptr<ScreenPicker> m_picker;
    // Starting it again replaces a pending pick.
    QTimer m_pickTimer;
    std::function<void()> m_pick;
    // The pending pick has taken the notch off the screen.
    bool m_pickAside = false;
};

} // namespace kivro
