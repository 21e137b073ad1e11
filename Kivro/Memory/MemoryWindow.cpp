#include "Kivro/Memory/MemoryWindow.h"

#include "Kivro/Kit/AppWindow.h"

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

class MemoryWindowWidget final : public AppWindow {
public:
    // `slot` is the owner's hold on this window, let go when the window closes.
    MemoryWindowWidget(const MemoryView::Parts& parts, QPointer<QWidget>& slot)
        : AppWindow(parts.settings, Keys::memoryWindowGeometry, slot), m_parts(parts) {
        setWindowTitle(QStringLiteral("Kivro Memory"));
        setObjectName(QStringLiteral("memoryWindow"));
        setPalette(MemoryWindow::palette());
        setAutoFillBackground(true);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        m_view = new MemoryView(parts, this);
        layout->addWidget(m_view);
        resize(960, 640);
        if (!restoreSavedGeometry())
            centre();
    }

    MemoryView* view() const { return m_view; }
    const MemoryView::Parts& parts() const { return m_parts; }

private:
    MemoryView::Parts m_parts;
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
    window->bringToFront();
    window->view()->refreshDetail();
    parts.knowledge.process();
    parts.todos.reload();
}

QColor MemoryWindow::selectionColour() {
    return QColor(0x3A, 0x5F, 0x2A);
}

} // namespace kivro
