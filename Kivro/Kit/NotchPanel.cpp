#include "Kivro/Kit/NotchPanel.h"

#include <QRegion>
#include <QWindow>

namespace kivro {

NotchPanel::NotchPanel(QWidget* parent)
    // Placed by itself rather than framed by the window manager: compositors shadow a framed
    // window's whole rectangle, which under this mostly transparent canvas shows as a dark box.
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::NoDropShadowWindowHint | Qt::WindowDoesNotAcceptFocus |
                          Qt::BypassWindowManagerHint) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    // The panel is never the active window, and Qt shows tooltips only over that unless told.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    setAttribute(Qt::WA_QuitOnClose, false);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(QStringLiteral("Kivro"));
    setGeometry(0, 0, 10, 10);
}

void NotchPanel::clipToShape(QWidget* window, const QPainterPath& shape, bool compositing) {
    if (compositing) {
        if (!window->mask().isEmpty())
            window->clearMask();
        return;
    }
    window->setMask(QRegion(shape.toFillPolygon().toPolygon(), Qt::WindingFill));
}

bool NotchPanel::event(QEvent* event) {
    if (event->type() == QEvent::WinIdChange || event->type() == QEvent::Show) {
        if (QWindow* window = windowHandle(); window && !m_watchingWindow) {
            window->installEventFilter(this);
            m_watchingWindow = true;
        }
    }
    return QWidget::event(event);
}

bool NotchPanel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Expose && watched == windowHandle() && windowHandle()->isExposed())
        emit exposed();
    else if (event->type() == QEvent::MouseMove && watched == windowHandle())
        emit pointerMoved();
    else if (event->type() == QEvent::Enter && watched == windowHandle())
        emit pointerEntered();
    return QWidget::eventFilter(watched, event);
}

void NotchPanel::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    emit pointerCrossed();
}

void NotchPanel::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    emit pointerCrossed();
}

} // namespace kivro
