#include "Kivro/Kit/Symbols.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QIconEngine>
#include <QLoggingCategory>
#include <QPainter>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <utility>

Q_LOGGING_CATEGORY(lcSymbols, "com.nelu.kivro.symbols")

namespace kivro::Symbols {

namespace {
// Symbol name → Adwaita symbolic icon, or nullptr for our own SVG.
const std::pair<const char*, const char*> kCatalogue[] = {
    {"airpods", "audio-headphones-symbolic"},
    {"arrow.clockwise", "view-refresh-symbolic"},
    {"arrow.counterclockwise", "edit-undo-symbolic"},
    {"arrow.down.to.line", "document-save-symbolic"},
    {"arrow.up.forward.app", "go-jump-symbolic"},
    {"asterisk", nullptr},
    {"at", nullptr},
    {"backward.fill", "media-skip-backward-symbolic"},
    {"battery.0percent", "battery-level-0-symbolic"},
    {"battery.25percent", "battery-level-20-symbolic"},
    {"battery.50percent", "battery-level-50-symbolic"},
    {"battery.75percent", "battery-level-70-symbolic"},
    {"battery.100percent", "battery-level-100-symbolic"},
    {"battery.100percent.bolt", "battery-level-100-charged-symbolic"},
    {"bell.fill", "preferences-system-notifications-symbolic"},
    {"brain", nullptr},
    {"brain.head.profile", nullptr},
    {"bubble.left.and.text.bubble.right", nullptr},
    {"bubble.left.fill", "chat-message-new-symbolic"},
    {"building.2", nullptr},
    {"calendar", "x-office-calendar-symbolic"},
    {"calendar.badge.checkmark", "task-due-symbolic"},
    {"calendar.badge.clock", "appointment-soon-symbolic"},
    {"calendar.day.timeline.left", "x-office-calendar-symbolic"},
    {"capslock", nullptr},
    {"capslock.fill", nullptr},
    {"character.cursor.ibeam", nullptr},
    {"checklist", "view-list-bullet-symbolic"},
    {"checkmark", "object-select-symbolic"},
    {"checkmark.circle.fill", "emblem-ok-symbolic"},
    {"checkmark.shield", "security-high-symbolic"},
    {"chevron.left", "go-previous-symbolic"},
    {"chevron.left.forwardslash.chevron.right", nullptr},
    {"chevron.right", "go-next-symbolic"},
    {"circle", "radio-symbolic"},
    {"circle.fill", "media-record-symbolic"},
    {"clock", "document-open-recent-symbolic"},
    {"cup.and.heat.waves.fill", nullptr},
    {"cup.and.saucer.fill", nullptr},
    {"curlybraces", nullptr},
    {"doc.fill", "text-x-generic-symbolic"},
    {"doc.on.clipboard", "edit-paste-symbolic"},
    {"doc.on.clipboard.fill", "edit-paste-symbolic"},
    {"ear", nullptr},
    {"ellipsis", "view-more-horizontal-symbolic"},
    {"ellipsis.circle", "view-more-symbolic"},
    {"envelope", "mail-unread-symbolic"},
    {"eraser.fill", "edit-clear-symbolic"},
    {"exclamationmark.bubble.fill", nullptr},
    {"exclamationmark.triangle", "dialog-warning-symbolic"},
    {"exclamationmark.triangle.fill", "dialog-warning-symbolic"},
    {"eye.slash", "view-conceal-symbolic"},
    {"eyedropper.halffull", "color-select-symbolic"},
    {"face.smiling.inverse", "face-smile-symbolic"},
    {"film", "video-x-generic-symbolic"},
    {"film.fill", "video-x-generic-symbolic"},
    {"film.stack", nullptr},
    {"folder", "folder-symbolic"},
    {"forward.fill", "media-skip-forward-symbolic"},
    {"gearshape.fill", "emblem-system-symbolic"},
    {"gift.fill", nullptr},
    {"hand.point.up.left.fill", nullptr},
    {"hand.tap.fill", nullptr},
    {"hand.wave.fill", nullptr},
    {"headphones", "audio-headphones-symbolic"},
    {"hifispeaker.2.fill", "audio-speakers-symbolic"},
    {"hifispeaker.fill", "audio-speakers-symbolic"},
    {"hourglass", nullptr},
    {"house.fill", "go-home-symbolic"},
    {"link", "insert-link-symbolic"},
    {"lock.open", "changes-allow-symbolic"},
    {"magnifyingglass", "system-search-symbolic"},
    {"mic.fill", "audio-input-microphone-symbolic"},
    {"mic.slash.fill", "microphone-disabled-symbolic"},
    {"moon.fill", "weather-clear-night-symbolic"},
    {"moon.stars.fill", "weather-clear-night-symbolic"},
    {"music.note", "emblem-music-symbolic"},
    {"number", nullptr},
    {"paintpalette.fill", "preferences-color-symbolic"},
    {"party.popper.fill", nullptr},
    {"pause.circle", "media-playback-pause-symbolic"},
    {"pause.fill", "media-playback-pause-symbolic"},
    {"pencil", "document-edit-symbolic"},
    {"pencil.and.scribble", nullptr},
    {"person.2", "system-users-symbolic"},
    {"person.2.badge.gearshape", "system-users-symbolic"},
    {"person.2.fill", "system-users-symbolic"},
    {"person.crop.circle", "avatar-default-symbolic"},
    {"phone", "phone-symbolic"},
    {"photo", "image-x-generic-symbolic"},
    {"photo.fill", "image-x-generic-symbolic"},
    {"pin", "view-pin-symbolic"},
    {"pin.fill", "view-pin-symbolic"},
    {"play.fill", "media-playback-start-symbolic"},
    {"power", "system-shutdown-symbolic"},
    {"record.circle", "media-record-symbolic"},
    {"return", nullptr},
    {"sparkle", nullptr},
    {"sparkles", nullptr},
    {"sparkles.tv.fill", "tv-symbolic"},
    {"speaker.slash.fill", "audio-volume-muted-symbolic"},
    {"speaker.wave.1.fill", "audio-volume-low-symbolic"},
    {"speaker.wave.2.fill", "audio-volume-medium-symbolic"},
    {"speaker.wave.3.fill", "audio-volume-high-symbolic"},
    {"square.and.arrow.up", "send-to-symbolic"},
    {"square.and.arrow.up.fill", "send-to-symbolic"},
    {"sun.horizon.fill", "daytime-sunrise-symbolic"},
    {"sun.max.fill", "display-brightness-symbolic"},
    {"sun.min.fill", "weather-clear-symbolic"},
    {"terminal", "utilities-terminal-symbolic"},
    {"text.alignleft", "format-justify-left-symbolic"},
    {"text.badge.plus", "list-add-symbolic"},
    {"text.badge.xmark", "list-remove-symbolic"},
    {"text.cursor", nullptr},
    {"text.viewfinder", nullptr},
    {"timer", "alarm-symbolic"},
    {"trash", "user-trash-symbolic"},
    {"tray.and.arrow.down.fill", "folder-download-symbolic"},
    {"tray.full.fill", "folder-download-symbolic"},
    {"video.fill", "camera-video-symbolic"},
    {"wand.and.stars", nullptr},
    {"waveform", nullptr},
    {"xmark", "window-close-symbolic"},
    {"xmark.circle.fill", "edit-clear-symbolic"},
};

const QHash<QString, QString>& table() {
    static const QHash<QString, QString> map = [] {
        QHash<QString, QString> m;
        for (const auto& [symbol, theme] : kCatalogue)
            m.insert(QString::fromLatin1(symbol), theme ? QString::fromLatin1(theme) : QString());
        return m;
    }();
    return map;
}

QString bundledPath(const QString& symbol) {
    return QStringLiteral(":/kivro/symbols/") + symbol + QStringLiteral(".svg");
}

void reportUnknown(const QString& symbol) {
    static QSet<QString> reported;
    if (!reported.contains(symbol)) {
        reported.insert(symbol);
        qCWarning(lcSymbols) << "no icon for symbol" << symbol << "- drawing a dot";
    }
}
} // namespace

QStringList catalogue() {
    QStringList names;
    for (const auto& entry : kCatalogue)
        names << QString::fromLatin1(entry.first);
    return names;
}

bool isBundled(const QString& symbol) {
    const auto it = table().find(symbol);
    return it != table().end() && it->isEmpty();
}

QIcon icon(const QString& symbol) {
    const auto it = table().find(symbol);
    if (it == table().end()) {
        reportUnknown(symbol);
        return {};
    }
    const auto make = [&] {
        if (it->isEmpty())
            return QIcon(bundledPath(symbol));
        return QIcon::fromTheme(*it);
    };
    // One icon per symbol: each new icon's drawn sizes go into the application's pixmap cache
    // under a key of its own, never found again, so drawing a fresh one on every paint filled the
    // cache with dead copies. The icons are the GUI thread's; another thread draws its own.
    if (!qApp || QThread::currentThread() != qApp->thread())
        return make();
    static QHash<QString, QIcon> made;
    auto known = made.find(symbol);
    if (known == made.end())
        known = made.insert(symbol, make());
    return *known;
}

QPixmap pixmap(const QString& symbol, double size, const QColor& color, double devicePixelRatio) {
    const double ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    const int px = std::max(1, static_cast<int>(std::ceil(size * ratio)));
    QPixmap out(px, px);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QIcon found = icon(symbol);
    // Asked without a ratio, an icon answers at the application's (the largest of its screens'), in
    // a pixmap that then covers only part of this square: ask for device pixels.
    const QPixmap drawn = found.isNull() ? QPixmap() : found.pixmap(QSize(px, px), 1.0);
    if (drawn.isNull()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(QRectF(px * 0.3, px * 0.3, px * 0.4, px * 0.4));
    } else {
        // A theme may only hold sizes below the one asked for.
        const QSize fitted = drawn.size().scaled(px, px, Qt::KeepAspectRatio);
        painter.drawPixmap(QRect(QPoint((px - fitted.width()) / 2, (px - fitted.height()) / 2), fitted),
                           drawn);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(out.rect(), color);
    }
    painter.end();
    out.setDevicePixelRatio(ratio);
    return out;
}

void paint(QPainter& painter, const QString& symbol, QPointF centre, double size, const QColor& color) {
    const double ratio = painter.device() ? painter.device()->devicePixelRatio() : 1.0;
    painter.drawPixmap(QPointF(centre.x() - size / 2, centre.y() - size / 2),
                       pixmap(symbol, size, color, ratio));
}

namespace {
class TintedEngine final : public QIconEngine {
public:
    TintedEngine(const QString& symbol, double size, const QColor& color)
        : m_symbol(symbol), m_size(size), m_color(color) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        Symbols::paint(*painter, m_symbol, QRectF(rect).center(), glyph(rect.size()), colour(mode));
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1.0);
    }
    // `size` counts device pixels.
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal scale) override {
        QPixmap out(size);
        out.fill(Qt::transparent);
        out.setDevicePixelRatio(scale);
        QPainter painter(&out);
        const QSizeF box = QSizeF(size) / scale;
        Symbols::paint(painter, m_symbol, QPointF(box.width() / 2, box.height() / 2), glyph(box),
                       colour(mode));
        return out;
    }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        const int side = std::min(size.width(), size.height());
        return QSize(side, side);
    }
    QIconEngine* clone() const override { return new TintedEngine(m_symbol, m_size, m_color); }
    QString key() const override { return QStringLiteral("KivroSymbol"); }

private:
    double glyph(QSizeF box) const { return std::min({m_size, box.width(), box.height()}); }
    QColor colour(QIcon::Mode mode) const {
        if (mode != QIcon::Disabled)
            return m_color;
        QColor dimmed = m_color;
        dimmed.setAlphaF(m_color.alphaF() * 0.4f);
        return dimmed;
    }

    QString m_symbol;
    double m_size;
    QColor m_color;
};
} // namespace

QIcon tinted(const QString& symbol, double size, const QColor& color) {
    return QIcon(new TintedEngine(symbol, size, color));
}

} // namespace kivro::Symbols
