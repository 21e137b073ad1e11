#include "Kivro/Memory/MemoryWindow.h"

#include "Kivro/Base/SettingKeys.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Kit/Palette.h"
#include "Kivro/Memory/KnowledgeCenter.h"
#include "Kivro/Memory/MemoryNav.h"
#include "Kivro/Memory/MemoryView.h"
#include "Kivro/Memory/TodoCenter.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPixmapCache>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

namespace kivro {

QPalette MemoryWindow::palette() {
    QPalette pal;
    const QColor window(0x1E, 0x1F, 0x22), base(0x17, 0x18, 0x1A), text(0xED, 0xEE, 0xF0);
    const QColor dim(0x9A, 0x9F, 0xA8), button(0x2B, 0x2D, 0x31), highlight = MemoryWindow::selectionColour();
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        pal.setColor(group, QPalette::Window, window);
        pal.setColor(group, QPalette::WindowText, text);
        pal.setColor(group, QPalette::Base, base);
        pal.setColor(group, QPalette::AlternateBase, window);
        pal.setColor(group, QPalette::Text, text);
        pal.setColor(group, QPalette::Button, button);
        pal.setColor(group, QPalette::ButtonText, text);
        pal.setColor(group, QPalette::ToolTipBase, button);
        pal.setColor(group, QPalette::ToolTipText, text);
        pal.setColor(group, QPalette::PlaceholderText, Palette::textMuted());
        pal.setColor(group, QPalette::Highlight, highlight);
        pal.setColor(group, QPalette::HighlightedText, text);
        pal.setColor(group, QPalette::Link, QColor(0xA6, 0xF2, 0x5C));
        pal.setColor(group, QPalette::Mid, QColor(0x3A, 0x3C, 0x41));
        pal.setColor(group, QPalette::Dark, QColor(0x10, 0x10, 0x12));
        pal.setColor(group, QPalette::Light, QColor(0x45, 0x47, 0x4D));
    }
    pal.setColor(QPalette::Disabled, QPalette::WindowText, dim.darker(140));
    pal.setColor(QPalette::Disabled, QPalette::Text, dim.darker(140));
    pal.setColor(QPalette::Disabled, QPalette::ButtonText, dim.darker(140));
    pal.setColor(QPalette::Disabled, QPalette::Window, window);
    pal.setColor(QPalette::Disabled, QPalette::Base, base);
    pal.setColor(QPalette::Disabled, QPalette::Button, button);
    return pal;
}

namespace {

class MemoryWindowWidget final : public QWidget {
public:
    // `slot` is the owner's hold on this window, let go when the window closes.
    MemoryWindowWidget(const MemoryView::Parts& parts, QPointer<QWidget>& slot)
        : QWidget(nullptr, Qt::Window), m_parts(parts), m_settings(parts.settings), m_slot(slot) {
        setWindowTitle(QStringLiteral("Kivro Memory"));
        setObjectName(QStringLiteral("memoryWindow"));
        // A closed window goes with all it holds (its panes, its pixels); the app lives on in the
        // tray and makes it anew on the next show.
        setAttribute(Qt::WA_DeleteOnClose, true);
        setAttribute(Qt::WA_QuitOnClose, false);
        setPalette(MemoryWindow::palette());
        setAutoFillBackground(true);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        m_view = new MemoryView(parts, this);
        layout->addWidget(m_view);
        resize(960, 640);
        if (auto saved = m_settings.value(Keys::memoryWindowGeometry); !saved || !restoreGeometry(*saved))
            centre();
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
            if (isVisible())
                save();
        });
    }

    MemoryView* view() const { return m_view; }
    const MemoryView::Parts& parts() const { return m_parts; }

    // What the style drew for this window waits in the application's pixmap cache under keys of
    // this window's palette, which no later window shares: it goes with the window.
    ~MemoryWindowWidget() override { QPixmapCache::clear(); }

protected:
    void closeEvent(QCloseEvent* event) override {
        QWidget::closeEvent(event);
        // Deleted on the next turn of the event loop: a show() before then makes a new one.
        if (event->isAccepted())
            m_slot = nullptr;
    }
    void hideEvent(QHideEvent* event) override {
        save();
        QWidget::hideEvent(event);
    }

private:
    void save() { m_settings.set(Keys::memoryWindowGeometry, saveGeometry()); }
    void centre() {
        const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
        if (!screen)
            return;
        QRect frame(QPoint(), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }

    MemoryView::Parts m_parts;
    Settings& m_settings;
    QPointer<QWidget>& m_slot;
    MemoryView* m_view;
};
} // namespace

MemoryWindow::MemoryWindow(std::function<MemoryView::Parts()> parts) : m_parts(std::move(parts)) {}

MemoryWindow::~MemoryWindow() {
    delete m_window;
}

void MemoryWindow::show(MemorySection section) {
    if (!m_window)
        m_window = new MemoryWindowWidget(m_parts(), m_window);
    auto* window = static_cast<MemoryWindowWidget*>(m_window.data());
    const MemoryView::Parts& parts = window->parts();
    parts.nav.setSection(section);
    window->show();
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->raise();
    window->activateWindow();
    window->view()->refreshDetail();
    parts.knowledge.process();
    parts.todos.reload();
}

QColor MemoryWindow::selectionColour() {
    return QColor(0x3A, 0x5F, 0x2A);
}

} // namespace kivro
