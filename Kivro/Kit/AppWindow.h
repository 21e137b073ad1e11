#pragma once

#include "Kivro/Base/SettingKey.h"

#include <QByteArray>
#include <QPointer>
#include <QWidget>

namespace kivro {

class Settings;

// A window of the app's own (Settings, Memory): made on show and destroyed with all it holds when
// closed, its owner's `slot` let go at once so a show() before the deletion makes a new one. Its
// geometry is kept in `geometryKey` whenever it hides and when the app quits with it open.
class AppWindow : public QWidget {
public:
    AppWindow(Settings& settings, const SettingKey<QByteArray>& geometryKey, QPointer<QWidget>& slot,
              Qt::WindowFlags flags = Qt::Window);
    // What the style drew for this window waits in the application's pixmap cache under keys of
    // this window's palette, which no later window shares: it goes with the window.
    ~AppWindow() override;

    // Shows the window, restored if minimized, in front with the keyboard focus.
    void bringToFront();

protected:
    // The saved geometry, if any could be restored, kept on the screen.
    bool restoreSavedGeometry();
    // Centres the window on its screen's available area, made smaller where it would not fit.
    void centre();

    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // What a title bar takes above a window not yet framed, and its borders on the other sides.
    static constexpr int kTitleBarAllowance = 40;
    static constexpr int kBorderAllowance = 8;

    // Shrinks the window, frame and all, to its screen's available area (never below its minimum
    // size) and moves it onto it; `centred` puts it in the middle.
    void fitToScreen(bool centred);
    void save();

    Settings& m_settings;
    SettingKey<QByteArray> m_geometryKey;
    QPointer<QWidget>& m_slot;
};

} // namespace kivro
