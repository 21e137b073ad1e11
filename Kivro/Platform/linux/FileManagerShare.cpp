#include "Kivro/Platform/linux/FileManagerShare.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStringList>

namespace kivro {

namespace {

Q_LOGGING_CATEGORY(lcShare, "com.nelu.kivro.share")

const QString kService = QStringLiteral("org.freedesktop.FileManager1");
const QString kPath = QStringLiteral("/org/freedesktop/FileManager1");
const QString kInterface = QStringLiteral("org.freedesktop.FileManager1");

// Each file's folder once, in the order of the files.
QList<QUrl> foldersOf(const QList<QUrl>& files) {
    QList<QUrl> folders;
    for (const QUrl& file : files) {
        const QUrl folder = QUrl::fromLocalFile(QFileInfo(file.toLocalFile()).absolutePath());
        if (!folders.contains(folder))
            folders.append(folder);
    }
    return folders;
}

} // namespace

FileManagerShare::FileManagerShare(QDBusConnection bus, OpenFolder openFolder)
    : m_bus(std::move(bus)), m_openFolder(std::move(openFolder)) {
    if (!m_openFolder)
        m_openFolder = [](const QUrl& folder) { QDesktopServices::openUrl(folder); };
}

void FileManagerShare::openFolders(const QList<QUrl>& files) const {
    for (const QUrl& folder : foldersOf(files))
        m_openFolder(folder);
}

void FileManagerShare::reveal(const QList<QUrl>& files) {
    if (!m_bus.isConnected()) {
        qCInfo(lcShare) << "no session bus; opening the folder instead";
        openFolders(files);
        return;
    }
    QStringList uris;
    for (const QUrl& file : files)
        uris << QString::fromUtf8(file.toEncoded());
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("ShowItems"));
    call << uris << QString();
    // A file manager that never answers gets 5 s before the folder is opened instead.
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, 5000));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [files, openFolder = m_openFolder](QDBusPendingCallWatcher* finished) {
                         finished->deleteLater();
                         QDBusPendingReply<> reply = *finished;
                         if (!reply.isError())
                             return;
                         qCInfo(lcShare).noquote()
                             << "no file manager to show the files:" << reply.error().message();
                         for (const QUrl& folder : foldersOf(files))
                             openFolder(folder);
                     });
}

namespace Platform::backend {
template <> std::unique_ptr<Share> make<Share>() {
    return std::make_unique<FileManagerShare>();
}
} // namespace Platform::backend

} // namespace kivro
