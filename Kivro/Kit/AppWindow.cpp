#include "Kivro/Kit/AppWindow.h"

#include "Kivro/Base/Settings.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPixmapCache>
#include <QScreen>

#include <algorithm>

namespace kivro {

AppWindow::AppWindow(Settings& settings, const SettingKey<QByteArray>& geometryKey, QPointer<QWidget>& slot,
                     Qt::WindowFlags flags)
    : QWidget(nullptr, flags), m_settings(settings), m_geometryKey(geometryKey), m_slot(slot) {
    // The app lives on in the tray and makes the window anew on the next show.
    setAttribute(Qt::WA_DeleteOnClose, true);
    setAttribute(Qt::WA_QuitOnClose, false);
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        if (isVisible())
            save();
    });
}

AppWindow::~AppWindow() {
    QPixmapCache::clear();
}

void AppWindow::bringToFront() {
    show();
    setWindowState(windowState() & ~Qt::WindowMinimized);
    raise();
    activateWindow();
}

bool AppWindow::restoreSavedGeometry() {
    const auto saved = m_settings.value(m_geometryKey);
    if (!saved || !restoreGeometry(*saved))
        return false;
    // Saved on a larger screen, or at a smaller scale.
    fitToScreen(false);
    return true;
}

void AppWindow::centre() {
    fitToScreen(true);
}

void AppWindow::fitToScreen(bool centred) {
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect room = screen->availableGeometry();
    // Until the window manager has framed the window its frame is unknown: room is kept for a
    // title bar.
    QMargins frame(geometry().left() - frameGeometry().left(), geometry().top() - frameGeometry().top(),
                   frameGeometry().right() - geometry().right(),
                   frameGeometry().bottom() - geometry().bottom());
    if (frame.isNull())
        frame = QMargins(kBorderAllowance, kTitleBarAllowance, kBorderAllowance, kBorderAllowance);
    const QSize inside = room.size().shrunkBy(frame);
    if (size().width() > inside.width() || size().height() > inside.height())
        resize(size().boundedTo(inside).expandedTo(minimumSize()));
    QRect outer(frameGeometry().topLeft(), size().grownBy(frame));
    const QPoint placed = outer.topLeft();
    if (centred)
        outer.moveCenter(room.center());
    // Wholly on the screen where it fits; where it cannot, its title bar still is.
    outer.moveRight(std::min(outer.right(), room.right()));
    outer.moveBottom(std::min(outer.bottom(), room.bottom()));
    outer.moveLeft(std::max(outer.left(), room.left()));
    outer.moveTop(std::max(outer.top(), room.top()));
    // A window where it fits stays exactly where it was put: moving it to where its frame is
    // thought to be would shift it by the frame the window manager adds later.
    if (centred || outer.topLeft() != placed)
        move(outer.topLeft());
}

void AppWindow::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    // Deleted on the next turn of the event loop: a show() before then makes a new one.
    if (event->isAccepted())
        m_slot = nullptr;
}

void AppWindow::hideEvent(QHideEvent* event) {
    save();
    QWidget::hideEvent(event);
}

void AppWindow::save() {
    m_settings.set(m_geometryKey, saveGeometry());
}

} // namespace kivro
