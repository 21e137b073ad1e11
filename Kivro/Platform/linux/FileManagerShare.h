#pragma once

#include "Kivro/Platform/Share.h"

#include <QDBusConnection>

#include <functional>

namespace kivro {

// org.freedesktop.FileManager1.ShowItems on the session bus: the file manager opens the files'
// folder with the files selected. Without that service (or its bus) the folders are opened with
// the desktop's default handler instead.
class FileManagerShare final : public Share {
public:
    using OpenFolder = std::function<void(const QUrl& folder)>;

    explicit FileManagerShare(QDBusConnection bus = QDBusConnection::sessionBus(),
                              OpenFolder openFolder = {});

    void reveal(const QList<QUrl>& files) override;

private:
    void openFolders(const QList<QUrl>& files) const;

    QDBusConnection m_bus;
    OpenFolder m_openFolder;
};

} // namespace kivro
