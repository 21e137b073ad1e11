#include "Kivro/Shell/Symbols.h"

#include <QHash>
#include <QPainter>
#include <QStringList>

#include <cmath>

namespace kivro::Symbols {

namespace {
const QHash<QString, QStringList>& themeNames() {
    static const QHash<QString, QStringList> table = {
        {"house.fill", {"go-home-symbolic", "user-home-symbolic", "go-home"}},
        {"bubble.left.fill", {"chat-message-new-symbolic", "mail-unread-symbolic", "internet-chat"}},
        {"tray.full.fill", {"folder-download-symbolic", "folder-download"}},
        {"tray.and.arrow.down.fill", {"folder-download-symbolic", "folder-download"}},
        {"doc.on.clipboard.fill", {"edit-paste-symbolic", "edit-paste"}},
        {"sparkles", {"starred-symbolic", "starred"}},
        {"timer", {"alarm-symbolic", "preferences-system-time-symbolic", "chronometer"}},
        {"gearshape.fill", {"emblem-system-symbolic", "preferences-system-symbolic", "preferences-system"}},
        {"brain.head.profile",
         {"preferences-system-search-symbolic", "system-search-symbolic", "system-search"}},
        {"mic.slash.fill", {"microphone-disabled-symbolic", "microphone-sensitivity-muted-symbolic"}},
        {"bell.fill", {"preferences-system-notifications-symbolic", "alarm-symbolic"}},
        {"exclamationmark.bubble.fill", {"dialog-warning-symbolic", "dialog-warning"}},
        {"exclamationmark.triangle.fill", {"dialog-warning-symbolic", "dialog-warning"}},
        {"waveform", {"audio-x-generic-symbolic", "audio-x-generic"}},
        {"party.popper.fill", {"starred-symbolic", "starred"}},
        {"face.smiling.inverse", {"face-smile-symbolic", "face-smile"}},
        {"asterisk", {"star-new-symbolic", "starred-symbolic"}},
        {"chevron.left.forwardslash.chevron.right",
         {"applications-engineering-symbolic", "system-run-symbolic"}},
        {"curlybraces", {"text-x-generic-symbolic", "text-x-generic"}},
        {"checkmark.circle.fill", {"emblem-ok-symbolic", "emblem-default-symbolic"}},
        {"xmark.circle.fill", {"process-stop-symbolic", "window-close-symbolic"}},
        {"checkmark", {"object-select-symbolic", "emblem-ok-symbolic"}},
        {"xmark", {"window-close-symbolic", "process-stop-symbolic"}},
        {"terminal", {"utilities-terminal-symbolic", "utilities-terminal"}},
        {"link", {"insert-link-symbolic", "insert-link"}},
        {"arrow.up.forward.app", {"go-jump-symbolic", "window-new-symbolic"}},
        {"exclamationmark.triangle.fill", {"dialog-warning-symbolic", "dialog-warning"}},
        {"checkmark.shield", {"security-high-symbolic", "channel-secure-symbolic"}},
    };
    return table;
}

void ensureFallbackTheme() {
    static const bool done = [] {
        if (QIcon::fallbackThemeName().isEmpty() || QIcon::fallbackThemeName() == "hicolor")
            QIcon::setFallbackThemeName("Adwaita");
        return true;
    }();
    (void)done;
}
} // namespace

QIcon icon(const QString& symbol) {
    ensureFallbackTheme();
    const auto it = themeNames().find(symbol);
    const QStringList names = it != themeNames().end() ? *it : QStringList{symbol};
    for (const QString& name : names) {
        QIcon found = QIcon::fromTheme(name);
        if (!found.isNull())
            return found;
    }
    return {};
}

QPixmap pixmap(const QString& symbol, double size, const QColor& color, double devicePixelRatio) {
    const int px = std::max(1, static_cast<int>(std::ceil(size * devicePixelRatio)));
    QPixmap out(px, px);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    const QIcon found = icon(symbol);
    if (found.isNull()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(QRectF(px * 0.3, px * 0.3, px * 0.4, px * 0.4));
    } else {
        painter.drawPixmap(
            0, 0, found.pixmap(QSize(px, px)).scaled(px, px, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(out.rect(), color);
    }
    painter.end();
    out.setDevicePixelRatio(devicePixelRatio);
    return out;
}

} // namespace kivro::Symbols
