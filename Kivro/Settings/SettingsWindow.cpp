#include "Kivro/Settings/SettingsWindow.h"

#include "Kivro/Settings/Settings.h"
#include "Kivro/Settings/SettingsView.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWidget>

namespace kivro {

namespace {
const QString kGeometryKey = QStringLiteral("KivroSettings");
// The form's height; the sections scroll within it.
constexpr int kHeight = 620;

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
        m_scroll = new QScrollArea(this);
        m_scroll->setFrameShape(QFrame::NoFrame);
        m_scroll->setWidgetResizable(true);
        m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_view = new SettingsView;
        m_view->setMinimumSize(500, 420);
        m_scroll->setWidget(m_view);
        layout->addWidget(m_scroll);
        // As wide as the content and 620 high (less on a small screen); the rest scrolls.
        m_view->installEventFilter(this);
        fit();
        if (auto saved = Settings::shared().dataValue(kGeometryKey))
            restoreGeometry(*saved);
        centre();
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
            if (isVisible())
                save();
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_view && event->type() == QEvent::LayoutRequest)
            QMetaObject::invokeMethod(
                this, [this] { fit(); }, Qt::QueuedConnection);
        return QWidget::eventFilter(watched, event);
    }
    void closeEvent(QCloseEvent* event) override {
        save();
        QWidget::closeEvent(event);
    }
    void hideEvent(QHideEvent* event) override {
        save();
        QWidget::hideEvent(event);
    }

private:
    void fit() {
        const QSize content = m_view->sizeHint().expandedTo(m_view->minimumSize());
        const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
        const int room = screen ? screen->availableGeometry().height() - 80 : kHeight;
        const int height = std::max(420, std::min({content.height(), kHeight, room}));
        const bool scrolls = content.height() > height;
        const int bar = scrolls ? m_scroll->verticalScrollBar()->sizeHint().width() : 0;
        setFixedSize(content.width() + bar, height);
    }
    void save() { Settings::shared().setData(kGeometryKey, saveGeometry()); }
    QScrollArea* m_scroll;
    SettingsView* m_view;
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
