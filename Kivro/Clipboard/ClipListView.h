#pragma once

#include "KivroCore/Clipboard/ClipItem.h"
#include "KivroCore/Support/Dates.h"

#include <QHash>
#include <QListView>
#include <QTimer>
#include <QUrl>

#include <optional>
#include <string>
#include <vector>

namespace kivro {

struct AppActions;
class ClipListModel;
class ClipRowDelegate;
class ClipboardModel;
class IconButton;
class RelativeTimeTicker;

// The clipboard tab's list: a row per item of its ClipListModel, drawn by ClipRowDelegate, and
// only the rows on screen. It behaves as a scrolling column of rows with a current row, outlined:
// Up and Down move it (scrolling it into view), Return picks its item; the pointer on a row lights
// it and shows its pin, a click (or "Copy") picks the row's item, a right
// click opens its menu, which pins, opens a web link, deletes or puts files on the shelf through
// `actions`. The pins are real buttons, made for the rows on screen and laid over them on a layer
// beside the list (made in `parent`), so they take the keyboard focus, are named and show their
// tooltip as any button; Tab goes on from a pin to the next pin shown, scrolling to it. The ages
// tick while the list is shown.
class ClipListView final : public QListView {
    Q_OBJECT
public:
    // `parent` also holds the layer of pins (the list itself without one).
    ClipListView(ClipboardModel& model, const AppActions& actions, QWidget* parent);

    ClipListModel& rows() const { return *m_rows; }
    // The row under the pointer (the gap below it excluded); -1 when none.
    int hoveredRow() const { return m_hovered; }
    // The row the keys move and Return picks; -1 when none.
    int currentRow() const { return m_current; }
    // Makes `row` current, kept within the rows (-1: none), and scrolls it into view.
    void setCurrentRow(int row);
    // The row at `point` of the viewport, the gap below it excluded; -1 when none.
    int rowAt(const QPoint& point) const;
    // Whether `row` shows its pin: hovered, or its item pinned.
    bool pinShown(int row) const;
    // The pin button of `row` while the row is on screen; null otherwise.
    IconButton* pinOf(int row) const;
    // The age of `row`'s item as shown.
    QString age(int row) const;
    // The context menu's entries of `row`, in order ("" is the divider).
    QStringList menuEntries(int row) const;
    // Runs the context menu entry with that title on `row`'s item.
    void trigger(int row, const QString& entry);
    // The web address "Open Link" opens: only http and https, as stored (untrimmed).
    static std::optional<QUrl> openableLink(const ClipItem& item);

signals:
    // A row's item was clicked, or copied from its menu.
    void picked(const kivro::ClipItem& item);

protected:
    bool viewportEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void updateGeometries() override;

private:
    class PinLayer;
    friend class PinLayer;

    struct Pin {
        IconButton* button;
        // The item of the row it stands on; empty while unused.
        std::string id;
    };

    // The item of `row` as it is now, by value: the history may change under what runs with it.
    std::optional<ClipItem> itemOf(int row) const;
    void run(const ClipItem& item, const QString& entry);
    void openMenu(int row, const QPoint& globalPos);
    // The first and last rows on screen; last < first when none.
    std::pair<int, int> rowsOnScreen() const;
    void placePins();
    void layPinLayer();
    int rowOfPin(const QObject* button) const;
    void setHovered(int row);
    // Finds the row under the pointer again once the events of this turn are handled: a pointer
    // moving from a row onto its pin leaves the list first.
    void followPointer();
    void hoverUnderPointer();
    void thumbnailReady(const QString& imageName);
    std::optional<TimePoint> refreshTimes(TimePoint now);
    void rowsChanged();
    // Tab from the list or one of its pins: the next pin shown, scrolled into view as a scroll area
    // does for a focused child. False when there is none that way.
    bool focusNextPin(bool next);

    ClipboardModel& m_model;
    const AppActions& m_actions;
    ClipListModel* m_rows;
    QWidget* m_layer;
    RelativeTimeTicker* m_times;
    // When the ages shown were read, and each row's as read then.
    TimePoint m_timesAt;
    mutable QHash<int, QString> m_ages;
    int m_hovered = -1;
    int m_current = -1;
    int m_pressed = -1;
    QTimer m_pointer;
    std::vector<Pin> m_pins;
    // The list and the pins shown, in the order Tab meets them.
    std::vector<QWidget*> m_tabOrder;
};

} // namespace kivro
