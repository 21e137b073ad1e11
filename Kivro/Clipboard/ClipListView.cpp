#include "Kivro/Clipboard/ClipListView.h"

#include "Kivro/Base/AppActions.h"
#include "Kivro/Clipboard/ClipListModel.h"
#include "Kivro/Clipboard/ClipRowDelegate.h"
#include "Kivro/Clipboard/ClipboardModel.h"
#include "Kivro/Kit/IconButton.h"
#include "Kivro/Kit/Palette.h"
#include "Kivro/Kit/RelativeTimeTicker.h"
#include "Kivro/Platform/Clock.h"
#include "KivroCore/Shelf/FileURL.h"
#include "KivroCore/Support/RelativeDate.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>
#include <utility>

namespace kivro {

namespace {
// What a scroll area of rows scrolled by for an arrow key or a wheel line.
constexpr int kScrollStep = 20;
// The room a scroll area leaves around a child it scrolls to.
constexpr int kFocusMargin = 50;
} // namespace

// The pins over the list. It lets the pointer through wherever no pin shows, and its pins are the
// list's to the keyboard: Tab from one goes on as from the list.
class ClipListView::PinLayer final : public QWidget {
public:
    PinLayer(ClipListView& view, QWidget* parent) : QWidget(parent), m_view(view) {
        setObjectName(QStringLiteral("clipPins"));
    }

protected:
    bool focusNextPrevChild(bool next) override {
        return m_view.focusNextPin(next) || QWidget::focusNextPrevChild(next);
    }

private:
    ClipListView& m_view;
};

ClipListView::ClipListView(ClipboardModel& model, const AppActions& actions, QWidget* parent)
    : QListView(parent), m_model(model), m_actions(actions), m_rows(new ClipListModel(model.history(), this)),
      m_layer(new PinLayer(*this, parent ? parent : this)),
      m_times(new RelativeTimeTicker(this, [this](TimePoint now) { return refreshTimes(now); })),
      m_timesAt(dates::fromReferenceSeconds(Platform::clock().date())) {
    setObjectName(QStringLiteral("clipList"));
    setModel(m_rows);
    setItemDelegate(new ClipRowDelegate(*this, model));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Focus or a click never scrolls the list to a row of its own accord.
    setAutoScroll(false);
    viewport()->setAttribute(Qt::WA_Hover);
    setStyleSheet(QStringLiteral(
        "QListView, QListView > QWidget > QWidget { background: transparent; }"
        "QScrollBar:vertical { background: transparent; width: 6px; margin: 2px 0; }"
        "QScrollBar::handle:vertical { background: rgba(255,255,255,70); border-radius: 3px; min-height: "
        "20px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"));

    m_pointer.setSingleShot(true);
    m_pointer.setInterval(0);
    connect(&m_pointer, &QTimer::timeout, this, &ClipListView::hoverUnderPointer);
    connect(m_rows, &QAbstractItemModel::modelReset, this, &ClipListView::rowsChanged);
    connect(&m_model, &ClipboardModel::thumbnailReady, this, &ClipListView::thumbnailReady);
}

int ClipListView::rowAt(const QPoint& point) const {
    const QModelIndex index = indexAt(point);
    if (!index.isValid())
        return -1;
    return point.y() < visualRect(index).top() + ClipRowDelegate::kRowHeight ? index.row() : -1;
}

std::optional<ClipItem> ClipListView::itemOf(int row) const {
    const ClipItem* item = m_rows->item(row);
    return item ? std::optional<ClipItem>(*item) : std::nullopt;
}

bool ClipListView::pinShown(int row) const {
    const ClipItem* item = m_rows->item(row);
    return item && (row == m_hovered || item->pinned);
}

IconButton* ClipListView::pinOf(int row) const {
    const ClipItem* item = m_rows->item(row);
    if (!item)
        return nullptr;
    for (const Pin& pin : m_pins)
        if (pin.id == item->id)
            return pin.button;
    return nullptr;
}

int ClipListView::rowOfPin(const QObject* button) const {
    const auto pin =
        std::find_if(m_pins.begin(), m_pins.end(), [&](const Pin& p) { return p.button == button; });
    if (pin == m_pins.end() || pin->id.empty())
        return -1;
    // A pin stands only on a row on screen.
    const auto [first, last] = rowsOnScreen();
    for (int row = first; row <= last; ++row)
        if (const ClipItem* item = m_rows->item(row); item && item->id == pin->id)
            return row;
    return -1;
}

QString ClipListView::age(int row) const {
    if (auto it = m_ages.constFind(row); it != m_ages.constEnd())
        return *it;
    const ClipItem* item = m_rows->item(row);
    const QString age =
        item ? QString::fromStdString(dates::relativeNarrow(item->date, m_timesAt)) : QString();
    m_ages.insert(row, age);
    return age;
}

std::optional<QUrl> ClipListView::openableLink(const ClipItem& item) {
    if (item.kind != ClipItem::Kind::link)
        return std::nullopt;
    const QUrl url(QString::fromStdString(item.text), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return std::nullopt;
    return url;
}

QStringList ClipListView::menuEntries(int row) const {
    const ClipItem* item = m_rows->item(row);
    if (!item)
        return {};
    QStringList entries{QStringLiteral("Copy"),
                        item->pinned ? QStringLiteral("Unpin") : QStringLiteral("Pin")};
    if (item->kind == ClipItem::Kind::file)
        entries << QStringLiteral("Add to Shelf");
    if (openableLink(*item))
        entries << QStringLiteral("Open Link");
    entries << QString() << QStringLiteral("Delete");
    return entries;
}

void ClipListView::trigger(int row, const QString& entry) {
    if (const std::optional<ClipItem> item = itemOf(row))
        run(*item, entry);
}

void ClipListView::run(const ClipItem& item, const QString& entry) {
    if (entry == QLatin1String("Copy")) {
        emit picked(item);
    } else if (entry == QLatin1String("Pin") || entry == QLatin1String("Unpin")) {
        m_model.togglePin(item);
    } else if (entry == QLatin1String("Add to Shelf")) {
        QList<QUrl> files;
        for (const QByteArray& path : QByteArray::fromStdString(item.text).split('\n'))
            if (!path.isEmpty())
                files << QUrl::fromEncoded(QByteArray::fromStdString(fileurl::fromPath(path.toStdString())),
                                           QUrl::StrictMode);
        if (const auto& add = m_actions.addToShelf)
            add(files);
    } else if (entry == QLatin1String("Open Link")) {
        if (auto url = openableLink(item))
            QDesktopServices::openUrl(*url);
    } else if (entry == QLatin1String("Delete")) {
        m_model.remove(item);
    }
}

void ClipListView::openMenu(int row, const QPoint& globalPos) {
    const std::optional<ClipItem> item = itemOf(row);
    if (!item)
        return;
    QMenu menu(this);
    for (const QString& entry : menuEntries(row)) {
        if (entry.isEmpty())
            menu.addSeparator();
        else
            menu.addAction(entry);
    }
    // The history may change while the menu is open: the item as it was is what the entry runs on.
    if (QAction* chosen = menu.exec(globalPos))
        run(*item, chosen->text());
}

std::pair<int, int> ClipListView::rowsOnScreen() const {
    const int count = m_rows->rowCount();
    if (count == 0 || viewport()->height() <= 0)
        return {0, -1};
    const QModelIndex first = indexAt(QPoint(0, 0));
    const QModelIndex last = indexAt(QPoint(0, viewport()->height() - 1));
    return {first.isValid() ? first.row() : 0, last.isValid() ? last.row() : count - 1};
}

void ClipListView::placePins() {
    const auto [first, last] = rowsOnScreen();
    std::vector<std::string> ids;
    for (int row = first; row <= last; ++row)
        if (const ClipItem* item = m_rows->item(row))
            ids.push_back(item->id);
    // A row that stays on screen keeps its button, and with it the keyboard focus; the focus of a
    // row that left goes back to the list, never to another row's pin.
    for (Pin& pin : m_pins) {
        if (pin.id.empty() || std::find(ids.begin(), ids.end(), pin.id) != ids.end())
            continue;
        if (pin.button->hasFocus())
            setFocus(Qt::OtherFocusReason);
        pin.id.clear();
    }
    QRegion shown;
    std::vector<QWidget*> order{this};
    for (int row = first; row <= last; ++row) {
        const ClipItem* item = m_rows->item(row);
        if (!item)
            continue;
        auto pin = std::find_if(m_pins.begin(), m_pins.end(), [&](const Pin& p) { return p.id == item->id; });
        if (pin == m_pins.end())
            pin = std::find_if(m_pins.begin(), m_pins.end(), [](const Pin& p) { return p.id.empty(); });
        if (pin == m_pins.end()) {
            auto* button = new IconButton(QString(), QString(), ClipRowDelegate::kPinSize,
                                          Palette::textTertiary(), m_layer);
            button->setObjectName(QStringLiteral("pin"));
            button->installEventFilter(this);
            connect(button, &QAbstractButton::clicked, this, [this, button] {
                if (const std::optional<ClipItem> item = itemOf(rowOfPin(button)))
                    m_model.togglePin(*item);
            });
            m_pins.push_back({button, {}});
            pin = std::prev(m_pins.end());
        }
        pin->id = item->id;
        IconButton* button = pin->button;
        button->setSymbol(item->pinned ? QStringLiteral("pin.fill") : QStringLiteral("pin"));
        const QString help = item->pinned ? QStringLiteral("Unpin") : QStringLiteral("Pin");
        // Each new name is news to a screen reader.
        if (button->accessibleName() != help)
            button->setHelp(help);
        button->setTint(item->pinned ? Palette::accent() : Palette::textTertiary());
        const QRect at = ClipRowDelegate::parts(visualRect(m_rows->index(row)), age(row)).pin;
        button->move(at.topLeft());
        const bool visible = pinShown(row);
        button->setVisible(visible);
        if (visible) {
            shown += at;
            order.push_back(button);
        }
    }
    for (Pin& pin : m_pins)
        if (pin.id.empty())
            pin.button->hide();
    // The keyboard meets the pins from the list down, as they stand.
    if (order != m_tabOrder) {
        for (std::size_t i = 1; i < order.size(); ++i)
            setTabOrder(order[i - 1], order[i]);
        m_tabOrder = std::move(order);
    }
    // Elsewhere the pointer reaches the list below.
    if (!shown.isEmpty() && shown != m_layer->mask())
        m_layer->setMask(shown);
    m_layer->setVisible(isVisible() && !shown.isEmpty());
}

void ClipListView::layPinLayer() {
    m_layer->setGeometry(QRect(viewport()->mapTo(m_layer->parentWidget(), QPoint(0, 0)), viewport()->size()));
    m_layer->raise();
}

void ClipListView::setHovered(int row) {
    m_pointer.stop();
    if (row == m_hovered)
        return;
    const int was = std::exchange(m_hovered, row);
    for (int r : {was, row})
        if (r >= 0)
            viewport()->update(visualRect(m_rows->index(r)));
    placePins();
}

void ClipListView::setCurrentRow(int row) {
    const int count = m_rows->rowCount();
    row = count == 0 ? -1 : std::clamp(row, 0, count - 1);
    const int was = std::exchange(m_current, row);
    for (int r : {was, row})
        if (r >= 0 && r < count)
            viewport()->update(visualRect(m_rows->index(r)));
    if (row >= 0 && row != was)
        scrollTo(m_rows->index(row), QAbstractItemView::EnsureVisible);
}

void ClipListView::followPointer() {
    m_pointer.start();
}

void ClipListView::hoverUnderPointer() {
    // Over a pin, its row stays lit; over the list, the row there.
    const QPoint global = QCursor::pos();
    const QWidget* under = QApplication::widgetAt(global);
    int row = -1;
    if (under == viewport())
        row = rowAt(viewport()->mapFromGlobal(global));
    else if (const int pin = rowOfPin(under); pin >= 0)
        row = pin;
    setHovered(row);
}

void ClipListView::thumbnailReady(const QString& imageName) {
    const std::string name = imageName.toStdString();
    const auto [first, last] = rowsOnScreen();
    for (int row = first; row <= last; ++row) {
        const ClipItem* item = m_rows->item(row);
        if (item && item->kind == ClipItem::Kind::image && item->text == name)
            viewport()->update(visualRect(m_rows->index(row)));
    }
}

std::optional<TimePoint> ClipListView::refreshTimes(TimePoint now) {
    m_timesAt = now;
    m_ages.clear();
    std::optional<TimePoint> next;
    const auto [first, last] = rowsOnScreen();
    for (int row = first; row <= last; ++row) {
        if (const ClipItem* item = m_rows->item(row)) {
            const TimePoint due = dates::nextRelativeChange(item->date, now);
            next = next ? std::min(*next, due) : due;
        }
    }
    viewport()->update();
    // An age of another width moves its pin.
    placePins();
    return next;
}

void ClipListView::rowsChanged() {
    executeDelayedItemsLayout();
    m_ages.clear();
    // The current row stays where it was, within the rows there are now.
    const int count = m_rows->rowCount();
    m_current = count == 0 ? -1 : std::min(m_current, count - 1);
    // Another row may stand under the pointer now.
    m_hovered = -1;
    hoverUnderPointer();
    placePins();
    m_times->restart();
}

bool ClipListView::viewportEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
        setHovered(rowAt(static_cast<QHoverEvent*>(event)->position().toPoint()));
        break;
    case QEvent::HoverLeave:
        // Onto a pin, the row stays lit.
        followPointer();
        break;
    default:
        break;
    }
    return QListView::viewportEvent(event);
}

bool ClipListView::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::Wheel:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::ContextMenu:
        break;
    default:
        return QListView::eventFilter(watched, event);
    }
    const int row = rowOfPin(watched);
    if (row < 0)
        return QListView::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Enter:
        setHovered(row);
        break;
    case QEvent::Leave:
        followPointer();
        break;
    case QEvent::Wheel:
        // A pin scrolls the list it stands on.
        wheelEvent(static_cast<QWheelEvent*>(event));
        return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) {
            event->accept();
            return true;
        }
        break;
    case QEvent::ContextMenu: {
        auto* menu = static_cast<QContextMenuEvent*>(event);
        if (menu->reason() == QContextMenuEvent::Mouse)
            openMenu(row, menu->globalPos());
        return true;
    }
    default:
        break;
    }
    return QListView::eventFilter(watched, event);
}

void ClipListView::mousePressEvent(QMouseEvent* event) {
    const int row = rowAt(event->position().toPoint());
    // Between rows the press goes on, as it did past a column of rows.
    if (row < 0) {
        event->ignore();
        return;
    }
    m_pressed = event->button() == Qt::LeftButton ? row : -1;
    event->accept();
}

void ClipListView::mouseDoubleClickEvent(QMouseEvent* event) {
    mousePressEvent(event);
}

void ClipListView::mouseMoveEvent(QMouseEvent* event) {
    // Rows are neither dragged nor selected.
    event->ignore();
}

void ClipListView::mouseReleaseEvent(QMouseEvent* event) {
    const int pressed = std::exchange(m_pressed, -1);
    if (event->button() != Qt::LeftButton || pressed < 0) {
        event->ignore();
        return;
    }
    if (rowAt(event->position().toPoint()) == pressed) {
        if (const std::optional<ClipItem> item = itemOf(pressed))
            emit picked(*item);
    }
    event->accept();
}

void ClipListView::contextMenuEvent(QContextMenuEvent* event) {
    const int row = event->reason() == QContextMenuEvent::Mouse ? rowAt(event->pos()) : -1;
    if (row < 0) {
        event->ignore();
        return;
    }
    openMenu(row, event->globalPos());
}

void ClipListView::keyPressEvent(QKeyEvent* event) {
    const bool shift = event->modifiers().testFlag(Qt::ShiftModifier);
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
        setCurrentRow(m_current < 0 ? 0 : m_current + (event->key() == Qt::Key_Down ? 1 : -1));
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (const std::optional<ClipItem> item = itemOf(m_current))
            emit picked(*item);
        event->accept();
        return;
    default:
        break;
    }
    // The other keys scroll the list.
    if ((event->key() == Qt::Key_Home || event->key() == Qt::Key_End) && !shift) {
        QScrollBar* bar = verticalScrollBar();
        bar->setValue(event->key() == Qt::Key_Home ? bar->minimum() : bar->maximum());
        event->accept();
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void ClipListView::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    // Come to by Tab, the list has a row for the keys to move from.
    if (m_current < 0)
        setCurrentRow(0);
}

void ClipListView::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
}

bool ClipListView::focusNextPrevChild(bool next) {
    return focusNextPin(next) || QListView::focusNextPrevChild(next);
}

bool ClipListView::focusNextPin(bool next) {
    const QWidget* focused = QApplication::focusWidget();
    int from;
    if (focused == this) {
        if (!next)
            return false;
        from = -1;
    } else {
        from = rowOfPin(focused);
        if (from < 0)
            return false;
    }
    const int count = m_rows->rowCount();
    int row = from + (next ? 1 : -1);
    while (row >= 0 && row < count && !pinShown(row))
        row += next ? 1 : -1;
    if (row < 0 || row >= count)
        return false;
    // As a scroll area shows a focused child: only when it is not wholly in view, with room around.
    const int top = verticalOffset();
    const QRect pin = ClipRowDelegate::parts(visualRect(m_rows->index(row)), age(row)).pin.translated(0, top);
    const QRect visible(0, top, viewport()->width(), viewport()->height());
    if (!visible.contains(pin)) {
        const QRect room = pin.adjusted(0, -kFocusMargin, 0, kFocusMargin);
        QScrollBar* bar = verticalScrollBar();
        if (room.height() > visible.height())
            bar->setValue(room.center().y() - visible.height() / 2);
        else if (room.bottom() > visible.bottom())
            bar->setValue(room.bottom() - visible.height() + 1);
        else if (room.top() < visible.top())
            bar->setValue(room.top());
    }
    placePins();
    IconButton* button = pinOf(row);
    if (!button || !button->isVisible())
        return false;
    button->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void ClipListView::scrollContentsBy(int dx, int dy) {
    QListView::scrollContentsBy(dx, dy);
    hoverUnderPointer();
    // Rows come into view with their own ages.
    m_times->restart();
    placePins();
}

void ClipListView::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    layPinLayer();
    placePins();
}

void ClipListView::moveEvent(QMoveEvent* event) {
    QListView::moveEvent(event);
    layPinLayer();
}

void ClipListView::showEvent(QShowEvent* event) {
    QListView::showEvent(event);
    layPinLayer();
    placePins();
}

void ClipListView::hideEvent(QHideEvent* event) {
    QListView::hideEvent(event);
    m_layer->hide();
}

void ClipListView::updateGeometries() {
    QListView::updateGeometries();
    verticalScrollBar()->setSingleStep(kScrollStep);
    layPinLayer();
    placePins();
}

} // namespace kivro
