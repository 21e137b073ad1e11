#include "Kivro/Clipboard/ClipRow.h"

#include "Kivro/Base/AppActions.h"
#include "Kivro/Clipboard/ClipboardModel.h"
#include "Kivro/Kit/ElidedLabel.h"
#include "Kivro/Kit/IconButton.h"
#include "Kivro/Kit/Palette.h"
#include "Kivro/Kit/Symbols.h"
#include "Kivro/Platform/Clock.h"
#include "KivroCore/Shelf/FileURL.h"
#include "KivroCore/Support/RelativeDate.h"

#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeDatabase>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>

namespace kivro {

namespace {
QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

// A symbol centred on a rounded well.
QPixmap symbolTile(const QString& symbol, qreal dpr) {
    QPixmap tile(QSize(ClipRow::kIconSize, ClipRow::kIconSize) * dpr);
    tile.setDevicePixelRatio(dpr);
    tile.fill(Qt::transparent);
    QPainter p(&tile);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath well;
    well.addRoundedRect(QRectF(0, 0, ClipRow::kIconSize, ClipRow::kIconSize), 6, 6);
    p.fillPath(well, Palette::well());
    const QPixmap glyph = Symbols::pixmap(symbol, 11, Palette::textSecondary(), dpr);
    const QSizeF size = glyph.deviceIndependentSize();
    p.drawPixmap(QPointF((ClipRow::kIconSize - size.width()) / 2, (ClipRow::kIconSize - size.height()) / 2),
                 glyph);
    return tile;
}

QPixmap imageTile(const QImage& image, qreal dpr) {
    QPixmap tile(QSize(ClipRow::kIconSize, ClipRow::kIconSize) * dpr);
    tile.setDevicePixelRatio(dpr);
    tile.fill(Qt::transparent);
    QPainter p(&tile);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, ClipRow::kIconSize, ClipRow::kIconSize), 5, 5);
    p.setClipPath(clip);
    // Scaled to fill the square, the overflow cut off.
    const QSizeF filled =
        QSizeF(image.size()).scaled(ClipRow::kIconSize, ClipRow::kIconSize, Qt::KeepAspectRatioByExpanding);
    p.drawImage(QRectF((ClipRow::kIconSize - filled.width()) / 2, (ClipRow::kIconSize - filled.height()) / 2,
                       filled.width(), filled.height()),
                image);
    return tile;
}
} // namespace

ClipRow::ClipRow(ClipItem item, ClipboardModel& model, const AppActions& actions,
                 std::function<void()> action, QWidget* parent)
    : QWidget(parent), m_item(std::move(item)), m_model(model), m_actions(actions),
      m_action(std::move(action)) {
    setAttribute(Qt::WA_Hover);
    setObjectName(QStringLiteral("clipRow"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 3, 8, 3);
    row->setSpacing(9);

    m_icon = new QLabel(this);
    m_icon->setObjectName(QStringLiteral("icon"));
    m_icon->setFixedSize(kIconSize, kIconSize);
    m_icon->setPixmap(icon());
    row->addWidget(m_icon, 0, Qt::AlignVCenter);

    m_preview = new ElidedLabel(qt(m_item.preview()), Palette::font(11.5), Palette::text(), this);
    m_preview->setObjectName(QStringLiteral("preview"));
    row->addWidget(m_preview, 1, Qt::AlignVCenter);
    row->addSpacing(6);

    m_pin = new IconButton(QString(), QString(), 9.5, Palette::textTertiary(), this);
    m_pin->setObjectName(QStringLiteral("pin"));
    connect(m_pin, &QAbstractButton::clicked, this, [this] { m_model.togglePin(m_item); });
    // Kept in the layout while hidden, so the date does not jump under the pointer.
    QSizePolicy keep = m_pin->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_pin->setSizePolicy(keep);
    showPin();
    row->addWidget(m_pin, 0, Qt::AlignVCenter);

    m_time = Palette::label(QString(), Palette::font(9.5), Palette::textMuted(), this);
    m_time->setObjectName(QStringLiteral("time"));
    row->addWidget(m_time, 0, Qt::AlignVCenter);
    refreshTime(dates::fromReferenceSeconds(Platform::clock().date()));

    if (m_item.sourceApp)
        setToolTip(QStringLiteral("Copied from ") + qt(*m_item.sourceApp));
}

void ClipRow::setItem(ClipItem item) {
    const bool looks = item.kind != m_item.kind || item.text != m_item.text;
    const bool pin = item.pinned != m_item.pinned;
    const bool date = item.date != m_item.date;
    const bool source = item.sourceApp != m_item.sourceApp;
    m_item = std::move(item);
    if (looks) {
        m_preview->setText(qt(m_item.preview()));
        refreshIcon();
    }
    if (pin)
        showPin();
    if (date) {
        m_timeDue = {};
        refreshTime(dates::fromReferenceSeconds(Platform::clock().date()));
    }
    if (source)
        setToolTip(m_item.sourceApp ? QStringLiteral("Copied from ") + qt(*m_item.sourceApp) : QString());
}

void ClipRow::refreshIcon() {
    m_icon->setPixmap(icon());
}

void ClipRow::showPin() {
    m_pin->setSymbol(m_item.pinned ? QStringLiteral("pin.fill") : QStringLiteral("pin"));
    m_pin->setHelp(m_item.pinned ? QStringLiteral("Unpin") : QStringLiteral("Pin"));
    m_pin->setTint(m_item.pinned ? Palette::accent() : Palette::textTertiary());
    m_pin->setVisible(pinShown());
}

bool ClipRow::pinShown() const {
    return m_hovering || m_item.pinned;
}

TimePoint ClipRow::refreshTime(TimePoint now) {
    // Also when the wall clock was set back.
    if (now >= m_timeWritten && now < m_timeDue)
        return m_timeDue;
    m_time->setText(qt(dates::relativeNarrow(m_item.date, now)));
    m_timeWritten = now;
    m_timeDue = dates::nextRelativeChange(m_item.date, now);
    return m_timeDue;
}

QString ClipRow::timeText() const {
    return m_time->text();
}

QPixmap ClipRow::icon() const {
    const qreal dpr = devicePixelRatioF();
    switch (m_item.kind) {
    case ClipItem::Kind::text:
        return symbolTile(QStringLiteral("text.alignleft"), dpr);
    case ClipItem::Kind::link:
        return symbolTile(QStringLiteral("link"), dpr);
    case ClipItem::Kind::image: {
        const QImage image = m_model.thumbnail(m_item);
        return image.isNull() ? symbolTile(QStringLiteral("photo"), dpr) : imageTile(image, dpr);
    }
    case ClipItem::Kind::file: {
        const QStringList paths = qt(m_item.text).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        const QFileInfo info(paths.value(0));
        QPixmap pixmap = QFileIconProvider().icon(info).pixmap(QSize(kIconSize, kIconSize), dpr);
        if (pixmap.isNull()) {
            // A file that is gone, or a desktop without a full icon theme: its type's icon.
            const QMimeType type = QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchExtension);
            pixmap = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()))
                         .pixmap(QSize(kIconSize, kIconSize), dpr);
        }
        if (pixmap.isNull())
            return symbolTile(info.isDir() ? QStringLiteral("folder") : QStringLiteral("doc.fill"), dpr);
        return pixmap;
    }
    }
    return {};
}

std::optional<QUrl> ClipRow::openableLink(const ClipItem& item) {
    if (item.kind != ClipItem::Kind::link)
        return std::nullopt;
    const QUrl url(qt(item.text), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return std::nullopt;
    return url;
}

QStringList ClipRow::menuEntries() const {
    QStringList entries{QStringLiteral("Copy"),
                        m_item.pinned ? QStringLiteral("Unpin") : QStringLiteral("Pin")};
    if (m_item.kind == ClipItem::Kind::file)
        entries << QStringLiteral("Add to Shelf");
    if (openableLink(m_item))
        entries << QStringLiteral("Open Link");
    entries << QString() << QStringLiteral("Delete");
    return entries;
}

void ClipRow::trigger(const QString& entry) {
    if (entry == QLatin1String("Copy")) {
        if (m_action)
            m_action();
    } else if (entry == QLatin1String("Pin") || entry == QLatin1String("Unpin")) {
        m_model.togglePin(m_item);
    } else if (entry == QLatin1String("Add to Shelf")) {
        QList<QUrl> files;
        for (const QByteArray& path : QByteArray::fromStdString(m_item.text).split('\n'))
            if (!path.isEmpty())
                files << QUrl::fromEncoded(QByteArray::fromStdString(fileurl::fromPath(path.toStdString())),
                                           QUrl::StrictMode);
        if (const auto& add = m_actions.addToShelf)
            add(files);
    } else if (entry == QLatin1String("Open Link")) {
        if (auto url = openableLink(m_item))
            QDesktopServices::openUrl(*url);
    } else if (entry == QLatin1String("Delete")) {
        m_model.remove(m_item);
    }
}

void ClipRow::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    for (const QString& entry : menuEntries()) {
        if (entry.isEmpty())
            menu.addSeparator();
        else
            menu.addAction(entry);
    }
    // The model may rebuild the rows once an entry runs: the entry's title is all that is kept.
    if (QAction* chosen = menu.exec(event->globalPos()))
        trigger(chosen->text());
}

void ClipRow::setHovering(bool hovering) {
    if (m_hovering == hovering)
        return;
    m_hovering = hovering;
    m_pin->setVisible(pinShown());
    update();
}

void ClipRow::enterEvent(QEnterEvent*) {
    setHovering(true);
}

void ClipRow::leaveEvent(QEvent*) {
    setHovering(false);
}

void ClipRow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_action)
        m_action();
}

void ClipRow::paintEvent(QPaintEvent*) {
    if (!m_hovering)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 9, 9);
    p.fillPath(shape, Palette::wellHover());
}

} // namespace kivro
