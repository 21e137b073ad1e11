#include "Kivro/Clipboard/ClipRowDelegate.h"

#include "Kivro/Clipboard/ClipListModel.h"
#include "Kivro/Clipboard/ClipListView.h"
#include "Kivro/Clipboard/ClipboardModel.h"
#include "Kivro/Kit/IconButton.h"
#include "Kivro/Kit/Palette.h"
#include "Kivro/Kit/Symbols.h"
#include "KivroCore/Support/RelativeDate.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMimeDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QStyle>
#include <QToolTip>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace kivro {

namespace {
constexpr int kMarginX = 8, kMarginY = 3;
constexpr int kSpacing = 9;
// Between the preview and the pin, besides the spacing.
constexpr int kPreviewGap = 6;

const QFont& previewFont() {
    static const QFont font = Palette::font(11.5);
    return font;
}

const QFont& ageFont() {
    static const QFont font = Palette::font(9.5);
    return font;
}

// The ages' column: as wide as the widest age a row can show, so every pin stands in one column
// whatever its row's age reads.
int ageColumnWidth() {
    static const int width = [] {
        const QFontMetrics metrics(ageFont());
        const TimePoint now = dates::now();
        int widest = 0;
        for (const double seconds : {50.0, 59 * 60.0, 23 * 3600.0, 6 * 86400.0, 4 * 7 * 86400.0,
                                     11 * 30 * 86400.0, 88 * 365 * 86400.0}) {
            const std::string age = dates::relativeNarrow(now - std::chrono::duration<double>(seconds), now);
            widest = std::max(widest, metrics.horizontalAdvance(QString::fromStdString(age)));
        }
        return widest;
    }();
    return width;
}

// A clear square of the icon's size at `dpr`, to draw a tile on.
QPixmap blankTile(qreal dpr) {
    const int side = ClipRowDelegate::kIconSize;
    QPixmap tile(QSize(side, side) * dpr);
    tile.setDevicePixelRatio(dpr);
    tile.fill(Qt::transparent);
    return tile;
}

// A symbol centred on a rounded well.
QPixmap symbolTile(const QString& symbol, qreal dpr) {
    const int side = ClipRowDelegate::kIconSize;
    QPixmap tile = blankTile(dpr);
    QPainter p(&tile);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath well;
    well.addRoundedRect(QRectF(0, 0, side, side), 6, 6);
    p.fillPath(well, Palette::well());
    const QPixmap glyph = Symbols::pixmap(symbol, 11, Palette::textSecondary(), dpr);
    const QSizeF size = glyph.deviceIndependentSize();
    p.drawPixmap(QPointF((side - size.width()) / 2, (side - size.height()) / 2), glyph);
    return tile;
}

QPixmap imageTile(const QImage& image, qreal dpr) {
    const int side = ClipRowDelegate::kIconSize;
    QPixmap tile = blankTile(dpr);
    QPainter p(&tile);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, side, side), 5, 5);
    p.setClipPath(clip);
    // Scaled to fill the square, the overflow cut off.
    const QSizeF filled = QSizeF(image.size()).scaled(side, side, Qt::KeepAspectRatioByExpanding);
    p.drawImage(
        QRectF((side - filled.width()) / 2, (side - filled.height()) / 2, filled.width(), filled.height()),
        image);
    return tile;
}

QPixmap fileIcon(const QString& path, qreal dpr) {
    const int side = ClipRowDelegate::kIconSize;
    const QFileInfo info(path);
    QPixmap pixmap = QFileIconProvider().icon(info).pixmap(QSize(side, side), dpr);
    if (pixmap.isNull()) {
        // A file that is gone, or a desktop without a full icon theme: its type's icon.
        const QMimeType type = QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchExtension);
        pixmap = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()))
                     .pixmap(QSize(side, side), dpr);
    }
    if (pixmap.isNull())
        return symbolTile(info.isDir() ? QStringLiteral("folder") : QStringLiteral("doc.fill"), dpr);
    return pixmap;
}

// The pixmap cache's copy under `key`, made by `make` when it has none.
QPixmap kept(const QString& key, const std::function<QPixmap()>& make) {
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;
    pixmap = make();
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}
} // namespace

ClipRowDelegate::Parts ClipRowDelegate::parts(const QRect& band, const QString& age) {
    // As a box layout of the row would place them: each at its natural height, centred on the
    // icon's line; the preview takes what the others leave.
    Parts p;
    p.row = QRect(band.left(), band.top(), band.width(), kRowHeight);
    const QRect content = p.row.adjusted(kMarginX, kMarginY, -kMarginX, -kMarginY);
    const auto centred = [&](int left, int width, int height) {
        return QRect(left, content.top() + (content.height() - height) / 2, width, height);
    };
    const QFontMetrics ageMetrics(ageFont());
    const QRect ageBounds = ageMetrics.boundingRect(0, 0, 2000, 2000, Qt::AlignLeft, age);
    const int column = std::max(ageColumnWidth(), ageBounds.width());
    p.time = centred(content.right() + 1 - column, column, ageBounds.height());
    const QSize pin = IconButton::sizeFor(kPinSize);
    p.pin = centred(p.time.left() - kSpacing - pin.width(), pin.width(), pin.height());
    p.icon = QRect(content.left(), content.top(), kIconSize, kIconSize);
    const int previewLeft = p.icon.right() + 1 + kSpacing;
    const int previewHeight = static_cast<int>(std::ceil(QFontMetricsF(previewFont()).height()));
    p.preview =
        centred(previewLeft, std::max(0, p.pin.left() - kPreviewGap - kSpacing - previewLeft), previewHeight);
    return p;
}

ClipRowDelegate::ClipRowDelegate(ClipListView& view, ClipboardModel& model)
    : QAbstractItemDelegate(&view), m_view(view), m_model(model) {}

QSize ClipRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
    // The gap separates rows: the last one has none below it.
    const bool last = index.row() + 1 >= index.model()->rowCount();
    return QSize(0, kRowHeight + (last ? 0 : kGap));
}

void ClipRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    const int row = index.row();
    const ClipItem* item = m_view.rows().item(row);
    if (!item)
        return;
    const QString age = m_view.age(row);
    const Parts at = parts(option.rect, age);
    painter->save();
    const bool current = m_view.currentRow() == row;
    if (m_view.hoveredRow() == row || current) {
        painter->setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(at.row).adjusted(0.5, 0.5, -0.5, -0.5), 9, 9);
        painter->fillPath(shape, Palette::wellHover());
        // The row the keys move and Return picks.
        if (current)
            painter->strokePath(shape, QPen(Palette::accent(), 1));
        painter->setRenderHint(QPainter::Antialiasing, false);
    }
    m_view.style()->drawItemPixmap(painter, at.icon, Qt::AlignLeft | Qt::AlignVCenter,
                                   icon(*item, m_view.viewport()->devicePixelRatioF()));

    painter->setFont(previewFont());
    painter->setPen(Palette::text());
    const QString preview = m_view.rows().preview(row);
    painter->drawText(at.preview, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetricsF(previewFont()).elidedText(preview, Qt::ElideRight, at.preview.width()));

    painter->setFont(ageFont());
    painter->setPen(Palette::textMuted());
    painter->drawText(at.time, Qt::AlignRight | Qt::AlignVCenter | Qt::TextForceLeftToRight, age);
    painter->restore();
}

bool ClipRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (event->type() != QEvent::ToolTip)
        return QAbstractItemDelegate::helpEvent(event, view, option, index);
    const ClipItem* item = m_view.rows().item(index.row());
    const QRect row = parts(option.rect, QString()).row;
    const QString tip = item && row.contains(event->pos()) ? ClipListModel::tooltip(*item) : QString();
    if (tip.isEmpty()) {
        // Passed on, as over a row without a tooltip of its own.
        event->ignore();
        return false;
    }
    // Shown while the pointer stays on the row.
    QToolTip::showText(event->globalPos(), tip, view->viewport(), row);
    return true;
}

QPixmap ClipRowDelegate::icon(const ClipItem& item, qreal dpr) const {
    const QString scale = QStringLiteral("@") + QString::number(dpr);
    const auto symbol = [&](const QString& name) {
        return kept(QStringLiteral("kivro.clip.symbol:") + name + scale,
                    [&] { return symbolTile(name, dpr); });
    };
    switch (item.kind) {
    case ClipItem::Kind::text:
        return symbol(QStringLiteral("text.alignleft"));
    case ClipItem::Kind::link:
        return symbol(QStringLiteral("link"));
    case ClipItem::Kind::image: {
        const QImage thumbnail = m_model.thumbnail(item);
        if (thumbnail.isNull())
            return symbol(QStringLiteral("photo"));
        return kept(QStringLiteral("kivro.clip.image:") + QString::fromStdString(item.text) + scale,
                    [&] { return imageTile(thumbnail, dpr); });
    }
    case ClipItem::Kind::file: {
        const QString text = QString::fromStdString(item.text);
        const QString first = text.section(QLatin1Char('\n'), 0, 0, QString::SectionSkipEmpty);
        return kept(QStringLiteral("kivro.clip.file:") + first + scale, [&] { return fileIcon(first, dpr); });
    }
    }
    return {};
}

} // namespace kivro
