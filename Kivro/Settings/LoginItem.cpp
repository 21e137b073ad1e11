#include "Kivro/Settings/LoginItem.h"

#include "KivroCore/Support/DesktopEntry.h"
#include "KivroCore/Support/Files.h"
#include "KivroCore/Support/Paths.h"

#include <QCoreApplication>
#include <QLoggingCategory>

namespace kivro::LoginItem {

namespace {
Q_LOGGING_CATEGORY(lcLogin, "com.nelu.kivro.login")
constexpr std::size_t kMaxEntryBytes = 64 * 1024;
} // namespace

std::filesystem::path entryPath() {
    return paths::configHome() / "autostart" / "kivro.desktop";
}

bool isEnabled() {
    try {
        return DesktopEntry::autostartEnabled(files::readRegularFile(entryPath(), kMaxEntryBytes));
    } catch (const files::FileError&) {
        return false;
    }
}

bool registerItem(const QString& executable) {
    const QString program = executable.isEmpty() ? QCoreApplication::applicationFilePath() : executable;
    if (program.isEmpty())
        return false;
    try {
        files::createDirectories(entryPath().parent_path(), 0700);
        files::atomicWrite(entryPath(), DesktopEntry::autostartEntry(program.toStdString()), 0644);
    } catch (const files::FileError& error) {
        qCWarning(lcLogin) << "cannot write the autostart entry:" << error.what();
        return false;
    }
    return isEnabled();
}

bool unregisterItem() {
    std::error_code ec;
    std::filesystem::remove(entryPath(), ec);
    if (ec)
        qCWarning(lcLogin) << "cannot remove the autostart entry:" << QString::fromStdString(ec.message());
    return !std::filesystem::exists(entryPath(), ec);
}

} // namespace kivro::LoginItem
