#pragma once

#include "KivroCore/Clipboard/ClipItem.h"

#include <QAbstractItemDelegate>
#include <QPixmap>
#include <QRect>

#include <functional>

namespace kivro {

class ClipListView;
class ClipboardModel;

// Draws one row of the clipboard tab: the item's icon, its one-line preview, the room of its pin
// (the pin itself is a button the view places there) and its age, right-aligned in a column as wide
// as any age, so the pins line up; on a rounded well while the pointer is on the row, and outlined
// too when it is the list's current row. Rows are 32 points high with 2 between them. Icons are made as rows
// are drawn, an image's from the thumbnail its model makes on demand, and kept in the pixmap cache.
class ClipRowDelegate final : public QAbstractItemDelegate {
    Q_OBJECT
public:
    static constexpr int kIconSize = 26;
    static constexpr int kRowHeight = 32;
    static constexpr int kGap = 2;
    // The size of the pin button's glyph (IconButton's size).
    static constexpr double kPinSize = 9.5;

    // Where a row's parts sit, in the view's coordinates.
    struct Parts {
        QRect row, icon, preview, pin, time;
    };
    // The parts of the row drawn at the top of `band` (its row and the gap below it), its age
    // reading `age`.
    static Parts parts(const QRect& band, const QString& age);

    ClipRowDelegate(ClipListView& view, ClipboardModel& model);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // Over a row, its "Copied from" line; over the gap, nothing.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // The icon of `item` at `dpr`: its thumbnail, file icon or kind's symbol on a well.
    QPixmap icon(const ClipItem& item, qreal dpr) const;

private:
    ClipListView& m_view;
    ClipboardModel& m_model;
};

} // namespace kivro
