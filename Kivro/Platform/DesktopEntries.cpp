#include "Kivro/Platform/DesktopEntries.h"

#include "KivroCore/Memory/Capture/AppIdentity.h"
#include "KivroCore/Support/DesktopEntry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace kivro {

namespace {
constexpr qint64 kMaxEntryBytes = 1024 * 1024;

QByteArray entryOf(const std::string& appId) {
    const QString path = DesktopEntries::file(appId);
    QFile entry(path);
    if (path.isEmpty() || !entry.open(QIODevice::ReadOnly))
        return {};
    return entry.read(kMaxEntryBytes);
}

std::string_view view(const QByteArray& bytes) {
    return std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

QIcon iconFile(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable())
        return {};
    QIcon icon(path);
    // A file Qt cannot decode gives an icon without sizes.
    return icon.availableSizes().isEmpty() && icon.pixmap(16, 16).isNull() ? QIcon() : icon;
}
} // namespace

QString DesktopEntries::locate(const QString& id) {
    QString name = id;
    if (name.isEmpty() || name.size() > 255 || name.contains(QLatin1Char('/')) ||
        name.startsWith(QLatin1Char('.')))
        return {};
    if (!name.endsWith(QLatin1String(".desktop")))
        name += QLatin1String(".desktop");
    return QStandardPaths::locate(QStandardPaths::ApplicationsLocation, name, QStandardPaths::LocateFile);
}

QString DesktopEntries::file(const std::string& appId) {
    QStringList ids{QString::fromStdString(appId)};
    for (const std::string& id : AppIdentity::linuxIds(appId))
        ids << QString::fromStdString(id);
    for (const QString& id : ids) {
        if (QString found = locate(id); !found.isEmpty())
            return found;
    }
    return {};
}

QString DesktopEntries::name(const std::string& appId) {
    const QByteArray contents = entryOf(appId);
    return QString::fromStdString(DesktopEntry::name(view(contents)).value_or(std::string()));
}

QIcon DesktopEntries::icon(const std::string& appId) {
    const QByteArray contents = entryOf(appId);
    const auto value = DesktopEntry::icon(view(contents));
    if (!value)
        return {};
    const QString icon = QString::fromStdString(*value);
    if (QDir::isAbsolutePath(icon))
        return iconFile(icon);
    // A name, though some entries give it with its file's extension.
    QString name = icon;
    for (const char* suffix : {".png", ".svg", ".xpm"}) {
        if (name.endsWith(QLatin1String(suffix), Qt::CaseInsensitive))
            name.chop(4);
    }
    if (name.isEmpty() || name.contains(QLatin1Char('/')))
        return {};
    if (QIcon::hasThemeIcon(name))
        return QIcon::fromTheme(name);
    for (const char* suffix : {".png", ".svg", ".xpm"}) {
        const QString pixmap = QStringLiteral("/usr/share/pixmaps/") + name + QLatin1String(suffix);
        if (QIcon found = iconFile(pixmap); !found.isNull())
            return found;
    }
    return {};
}

} // namespace kivro
