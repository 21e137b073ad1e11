#include "Kivro/Kit/AppWindow.h"

#include "Kivro/Base/Settings.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPixmapCache>
#include <QScreen>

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
    return saved && restoreGeometry(*saved);
}

void AppWindow::centre() {
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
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
