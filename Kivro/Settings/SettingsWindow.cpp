#include "Kivro/Settings/SettingsWindow.h"

#include "Kivro/Base/SettingKeys.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Kit/AppWindow.h"
#include "Kivro/Kit/Palette.h"
#include "Kivro/Kit/SettingsLook.h"
#include "Kivro/Settings/SettingsView.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPixmapCache>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <optional>

namespace kivro {

namespace {
// The form's height; the sections scroll within it.
constexpr int kHeight = 620;
// The list of sections is as wide as its longest title, and no narrower than this.
constexpr int kSidebarWidth = 170;
// The list's padding and an item's, left and right together (the style sheet below).
constexpr int kSidebarInsets = 2 * 10 + 2 * 10 + 16;
// The list's padding above and below (the style sheet below); each row has 2 of margin.
constexpr int kSidebarPaddingY = 2 * 14 + 2;
// A section counts as the one being read once its top is this close to the top of the view.
constexpr int kReadingMargin = 40;

QString sidebarStyle() {
    const QColor selected = [] {
        QColor c = Palette::accent();
        c.setAlphaF(0.16f);
        return c;
    }();
    return QStringLiteral(
               "QListWidget { background: %1; border: none; padding: 14px 10px; outline: 0; }"
               "QListWidget::item { color: %2; padding: 6px 10px; margin: 1px 0; border-radius: 7px; }"
               "QListWidget::item:hover { background: %3; }"
               "QListWidget::item:selected { background: %4; color: %5; }")
        .arg(SettingsLook::sidebar().name(), Palette::textSecondary().name(),
             Palette::well().name(QColor::HexArgb), selected.name(QColor::HexArgb), Palette::text().name());
}

class SettingsWindowWidget final : public AppWindow {
public:
    // `slot` is the owner's hold on this window, let go when the window closes.
    SettingsWindowWidget(const SettingsEnvironment& env, const SettingsPages& pages, QPointer<QWidget>& slot)
        : AppWindow(env.settings, Keys::settingsWindowGeometry, slot,
                    Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                        Qt::WindowMinimizeButtonHint | Qt::CustomizeWindowHint) {
        setWindowTitle(QStringLiteral("Kivro Settings"));
        SettingsLook::apply(this);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        m_sections = new QListWidget(this);
        m_sections->setObjectName(QStringLiteral("settingsSections"));
        m_sections->setFont(Palette::font(13));
        m_sections->setStyleSheet(sidebarStyle());
        m_sections->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        layout->addWidget(m_sections);
        m_scroll = new QScrollArea(this);
        m_scroll->setFrameShape(QFrame::NoFrame);
        m_scroll->setWidgetResizable(true);
        m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_view = new SettingsView(env, pages);
        m_view->setMinimumSize(500, 420);
        m_scroll->setWidget(m_view);
        layout->addWidget(m_scroll, 1);
        m_sections->addItems(m_view->sectionTitles());
        m_sections->setCurrentRow(0);
        int widest = 0;
        for (const QString& title : m_view->sectionTitles())
            widest = std::max(widest, m_sections->fontMetrics().horizontalAdvance(title));
        m_sidebarWidth = std::max(kSidebarWidth, widest + kSidebarInsets);
        m_sections->setFixedWidth(m_sidebarWidth);
        // A section chosen in the list comes to the top of the form; scrolling the form marks the
        // section being read.
        connect(m_sections, &QListWidget::currentRowChanged, this, &SettingsWindowWidget::scrollTo);
        connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this,
                &SettingsWindowWidget::markReading);
        // As wide as the content and 620 high (less on a small screen); the rest scrolls.
        m_view->installEventFilter(this);
        fit();
        restoreSavedGeometry();
        centre();
    }

    // Brings the section at `place` to the top of the form, marked in the list.
    void showSection(SettingsPlace place) {
        const QWidget* card = m_view->section(place);
        if (!card)
            return;
        // Laid out now, so the card is where it will be drawn.
        layout()->activate();
        const int row = static_cast<int>(m_view->sectionTitles().indexOf(m_view->sectionTitle(card)));
        {
            const QSignalBlocker quiet(m_sections);
            m_sections->setCurrentRow(row);
        }
        scrollTo(row);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_view && event->type() == QEvent::LayoutRequest)
            QMetaObject::invokeMethod(
                this, [this] { fit(); }, Qt::QueuedConnection);
        return QWidget::eventFilter(watched, event);
    }

private:
    void fit() {
        const QSize content = m_view->sizeHint().expandedTo(m_view->minimumSize());
        const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
        const int room = screen ? screen->availableGeometry().height() - 80 : kHeight;
        const int height = std::max(420, std::min({content.height(), kHeight, room}));
        const bool scrolls = content.height() > height;
        const int bar = scrolls ? m_scroll->verticalScrollBar()->sizeHint().width() : 0;
        // A list too long for the window scrolls too: its bar takes room beside the titles, not
        // from them.
        const int listHeight = m_sections->count() * (m_sections->sizeHintForRow(0) + 2) + kSidebarPaddingY;
        const int listBar = listHeight > height ? m_sections->verticalScrollBar()->sizeHint().width() : 0;
        m_sections->setFixedWidth(m_sidebarWidth + listBar);
        setFixedSize(m_sections->width() + content.width() + bar, height);
    }
    void scrollTo(int row) {
        const QWidget* card = m_view->section(m_sections->item(row)->text());
        if (!card)
            return;
        // The scroll area follows the bar's signal; only the marking of the list stays out of it.
        m_jumping = true;
        m_scroll->verticalScrollBar()->setValue(card->y() - m_view->layout()->contentsMargins().top());
        m_jumping = false;
    }
    void markReading(int value) {
        if (m_jumping)
            return;
        const int line =
            readingLine(value, m_scroll->verticalScrollBar()->maximum(), m_scroll->viewport()->height());
        int reading = 0;
        for (int row = 0; row < m_sections->count(); ++row) {
            const QWidget* card = m_view->section(m_sections->item(row)->text());
            if (card && card->y() <= line)
                reading = row;
        }
        const QSignalBlocker quiet(m_sections);
        m_sections->setCurrentRow(reading);
    }
    // Where in the form a section's top must be for it to count as the one being read. The last
    // sections never reach the top of the view; over the last view's height of scrolling the line
    // slides from the top to the bottom, so each of them is marked in turn, the last at the end.
    static int readingLine(int value, int maximum, int viewport) {
        int line = value + kReadingMargin;
        const int ramp = std::min(maximum, viewport);
        if (ramp > 0 && value > maximum - ramp) {
            const double into = double(value - (maximum - ramp)) / ramp;
            line += static_cast<int>(std::lround(into * std::max(viewport - kReadingMargin, 0)));
        }
        return line;
    }

    QListWidget* m_sections;
    QScrollArea* m_scroll;
    SettingsView* m_view;
    bool m_jumping = false;
    int m_sidebarWidth = kSidebarWidth;
};

} // namespace

SettingsWindow::SettingsWindow(SettingsEnvironment env, SettingsPages pages)
    : m_env(std::move(env)), m_pages(std::move(pages)) {}

SettingsWindow::~SettingsWindow() {
    delete m_window;
}

void SettingsWindow::show(std::optional<SettingsPlace> section) {
    if (!m_window)
        m_window = new SettingsWindowWidget(m_env, m_pages, m_window);
    auto* window = static_cast<SettingsWindowWidget*>(m_window.data());
    window->bringToFront();
    if (section)
        window->showSection(*section);
}

} // namespace kivro
