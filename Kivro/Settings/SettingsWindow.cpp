#include "Kivro/Settings/SettingsWindow.h"

#include "Kivro/Settings/Settings.h"
#include "Kivro/Settings/SettingsView.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

namespace kivro {

namespace {
const QString kGeometryKey = QStringLiteral("KivroSettings");

class SettingsWindowWidget final : public QWidget {
public:
    SettingsWindowWidget()
        : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                               Qt::WindowMinimizeButtonHint | Qt::CustomizeWindowHint) {
        setWindowTitle(QStringLiteral("Kivro Settings"));
        // Closing only hides the window; the app lives in the tray.
        setAttribute(Qt::WA_DeleteOnClose, false);
        setAttribute(Qt::WA_QuitOnClose, false);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* view = new SettingsView(this);
        view->setMinimumSize(520, 420);
        layout->addWidget(view);
        // Fixed to the content, which grows and shrinks as sections show and hide rows.
        layout->setSizeConstraint(QLayout::SetFixedSize);
        if (auto saved = Settings::shared().dataValue(kGeometryKey))
            restoreGeometry(*saved);
        centre();
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
            if (isVisible())
                save();
        });
    }

protected:
    void closeEvent(QCloseEvent* event) override {
        save();
        QWidget::closeEvent(event);
    }
    void hideEvent(QHideEvent* event) override {
        save();
        QWidget::hideEvent(event);
    }

private:
    void save() { Settings::shared().setData(kGeometryKey, saveGeometry()); }
    void centre() {
        const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
        if (!screen)
            return;
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
};

QWidget*& slot() {
    static QWidget* window = nullptr;
    return window;
}
} // namespace

void SettingsWindow::show() {
    if (!slot())
        slot() = new SettingsWindowWidget;
    QWidget* window = slot();
    window->show();
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->raise();
    window->activateWindow();
}

QWidget* SettingsWindow::window() {
    return slot();
}

} // namespace kivro
