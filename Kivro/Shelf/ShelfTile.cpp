#include "Kivro/Shelf/ShelfTile.h"

#include "Kivro/Kit/Palette.h"
#include "Kivro/Shelf/FileActionsMenu.h"
#include "Kivro/Shelf/ShelfModel.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QDrag>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTextLayout>

namespace kivro {

namespace {
constexpr int kInsetX = 4;
constexpr int kInsetY = 8;
constexpr int kSpacing = 5;

QString displayName(const ShelfItem& item) {
    return QString::fromUtf8(item.name());
}
} // namespace

ShelfTile::ShelfTile(ShelfModel& model, FileActions& actions, ShelfItem item, QWidget* parent)
    : QWidget(parent), m_model(model), m_actions(actions), m_item(std::move(item)) {
    setObjectName(QStringLiteral("shelfTile"));
    setToolTip(ShelfModel::displayPath(ShelfModel::localPath(m_item)));
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    setAccessibleName(displayName(m_item));
}

QSize ShelfTile::sizeHint() const {
    const QFontMetrics metrics(Palette::font(10));
    return {kNameWidth + 2 * kInsetX, 2 * kInsetY + kIconSide + kSpacing + 2 * metrics.height()};
}

QStringList ShelfTile::nameLines() const {
    const QFont font = Palette::font(10);
    const QFontMetrics metrics(font);
    // Line breaks in a file name are drawn as spaces.
    QString text = displayName(m_item);
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    QTextLayout layout(text, font);
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (int i = 0; i < 2; ++i) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(kNameWidth);
        const QString piece = text.mid(line.textStart(), i == 1 ? -1 : line.textLength());
        lines << (i == 1 ? metrics.elidedText(piece, Qt::ElideRight, kNameWidth) : piece.trimmed());
    }
    layout.endLayout();
    return lines;
}

void ShelfTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 12, 12);
    p.fillPath(shape, m_hovering ? Palette::wellHover() : Palette::well());

    const QRect iconBox((width() - kIconSide) / 2, kInsetY, kIconSide, kIconSide);
    const QIcon icon = m_model.icon(m_item);
    const QSize available = icon.actualSize(QSize(kIconSide, kIconSide) * devicePixelRatioF());
    QPixmap pixmap = icon.pixmap(available.isEmpty() ? QSize(kIconSide, kIconSide) : available);
    if (!pixmap.isNull()) {
        const QSizeF fitted = QSizeF(pixmap.size()).scaled(QSizeF(kIconSide, kIconSide), Qt::KeepAspectRatio);
        const QRectF target(iconBox.center().x() + 0.5 - fitted.width() / 2,
                            iconBox.center().y() + 0.5 - fitted.height() / 2, fitted.width(),
                            fitted.height());
        p.drawPixmap(target, pixmap, QRectF(pixmap.rect()));
    }

    p.setFont(Palette::font(10));
    p.setPen(Palette::text());
    const QFontMetrics metrics(p.font());
    int y = iconBox.bottom() + 1 + kSpacing;
    for (const QString& line : nameLines()) {
        p.drawText(QRect((width() - kNameWidth) / 2, y, kNameWidth, metrics.height()), Qt::AlignHCenter,
                   line);
        y += metrics.height();
    }
}

void ShelfTile::enterEvent(QEnterEvent*) {
    m_hovering = true;
    update();
}

void ShelfTile::leaveEvent(QEvent*) {
    m_hovering = false;
    update();
}

void ShelfTile::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        m_pressAt = event->position().toPoint();
    }
    event->accept();
}

void ShelfTile::mouseMoveEvent(QMouseEvent* event) {
    if (!m_pressed || !(event->buttons() & Qt::LeftButton))
        return;
    if ((event->position().toPoint() - m_pressAt).manhattanLength() < QApplication::startDragDistance())
        return;
    m_pressed = false;
    startDrag();
}

void ShelfTile::startDrag() {
    m_model.tellPet(MascotSignal::filesDraggedOut());
    auto* drag = new QDrag(this);
    auto* data = new QMimeData;
    const QUrl url = ShelfModel::url(m_item);
    if (url.isValid())
        data->setUrls({url});
    drag->setMimeData(data);
    const QIcon icon = m_model.icon(m_item);
    drag->setPixmap(icon.pixmap(QSize(kIconSide, kIconSide)));
    drag->setHotSpot(QPoint(kIconSide / 2, kIconSide / 2));
    // The tile may be rebuilt while the drag runs: nothing of it is touched afterwards.
    drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
}

void ShelfTile::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        open();
    event->accept();
}

void ShelfTile::open() {
    QDesktopServices::openUrl(ShelfModel::url(m_item));
}

QStringList ShelfTile::menuEntries() const {
    QStringList entries{QStringLiteral("Open"), QStringLiteral("Preview"), QStringLiteral("Show in Files"),
                        QString()};
    for (const FileActionsMenu::Entry& entry : FileActionsMenu(m_actions, {m_item}).entries())
        entries << entry.title;
    entries << QString() << QStringLiteral("Copy Path") << QString() << QStringLiteral("Remove from Shelf");
    return entries;
}

void ShelfTile::trigger(const QString& entry) {
    // The tile may go away with the shelf change an entry makes: work on copies.
    ShelfModel& model = m_model;
    const ShelfItem item = m_item;
    if (entry == QLatin1String("Open")) {
        open();
    } else if (entry == QLatin1String("Preview")) {
        model.preview(item);
    } else if (entry == QLatin1String("Show in Files")) {
        model.reveal({item});
    } else if (entry == QLatin1String("Copy Path")) {
        model.copyPath(item);
    } else if (entry == QLatin1String("Remove from Shelf")) {
        model.remove(item);
    } else {
        for (const FileActionsMenu::Entry& action : FileActionsMenu(m_actions, {item}).entries())
            if (action.title == entry && action.action)
                action.action();
    }
}

void ShelfTile::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    const ShelfItem item = m_item;
    ShelfModel& model = m_model;
    menu.addAction(QStringLiteral("Open"), [item] { QDesktopServices::openUrl(ShelfModel::url(item)); });
    menu.addAction(QStringLiteral("Preview"), [&model, item] { model.preview(item); });
    menu.addAction(QStringLiteral("Show in Files"), [&model, item] { model.reveal({item}); });
    menu.addSeparator();
    FileActionsMenu(m_actions, {item}).addTo(&menu);
    menu.addSeparator();
    menu.addAction(QStringLiteral("Copy Path"), [&model, item] { model.copyPath(item); });
    menu.addSeparator();
    // Queued: removing the item rebuilds the row, and this tile with it.
    menu.addAction(QStringLiteral("Remove from Shelf"), [&model, item] {
        QMetaObject::invokeMethod(
            &model, [&model, item] { model.remove(item); }, Qt::QueuedConnection);
    });
    menu.exec(event->globalPos());
}

} // namespace kivro
