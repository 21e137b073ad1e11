#pragma once

#include <QPainterPath>
#include <QWidget>

namespace kivro {

// The window of one notch: frameless, translucent, above other windows on every desktop, out of
// task lists, without a compositor's shadow, and not taking keyboard focus unless asked to (see
// WindowSystem). The pointer
// entering or leaving it is reported so hover can react without waiting for the global monitor.
class NotchPanel final : public QWidget {
    Q_OBJECT
public:
    explicit NotchPanel(QWidget* parent = nullptr);

    // Without a compositor a window's transparent canvas shows as an opaque box over the windows
    // below: `window` then takes `shape` (in its own coordinates) as its bounding region, and shows
    // nothing beside it. With one it shows whole, its soft edges and shadows blended.
    static void clipToShape(QWidget* window, const QPainterPath& shape, bool compositing);

signals:
    void pointerCrossed();
    // The display server says the pointer came into the window (Qt's own crossings between its
    // widgets are not this), and that it moved over it.
    void pointerEntered();
    void pointerMoved();
    // The window is on screen: mapped and framed by the window manager.
    void exposed();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_watchingWindow = false;
};

} // namespace kivro
