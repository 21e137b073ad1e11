#pragma once

#include "Kivro/Shelf/MediaWork.h"
#include "KivroCore/Mascot/MascotSignal.h"
#include "KivroCore/Shelf/Shelf.h"

#include <QFileIconProvider>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSet>
#include <QThreadPool>
#include <QUrl>

#include <filesystem>
#include <functional>

namespace kivro {

class AppActions;
class HUDModel;
class NotchStatus;
class Settings;

// The app's one owner of the shelf: takes dropped files (pet skins go to the skin library), keeps
// the list under the setting "shelf", makes the tiles' thumbnails on worker threads and offers
// the tile actions. GUI thread only.
class ShelfModel final : public QObject {
    Q_OBJECT
public:
    static constexpr int kThumbnailPoints = 104;

    // A model on `settings`: reads "shelf" and drops the files that no longer exist. It shows its
    // count in `status`, its notices on `hud`, and installs skins through `actions`.
    ShelfModel(Settings& settings, NotchStatus& status, HUDModel& hud, const AppActions& actions,
               QObject* parent = nullptr);
    ~ShelfModel() override;

    const Shelf& shelf() const { return m_shelf; }
    int thumbnailsVersion() const { return m_thumbnailsVersion; }

    // What a drop delivered (Qt hands over the URLs at once): skin files are installed, the rest
    // go on the shelf and the pet hears how many.
    void accept(const QList<QUrl>& urls);
    void add(const QList<QUrl>& urls);
    void replace(const ShelfItem& item, const QUrl& url);
    void remove(const ShelfItem& item);
    void removeAll();

    // The thumbnail once made, the file's icon until then (asks for the thumbnail once per run).
    QIcon icon(const ShelfItem& item);
    // Selects the files in the file manager.
    void reveal(const QList<ShelfItem>& items);
    // Opens the file with its default application.
    void preview(const ShelfItem& item);
    void copyPath(const ShelfItem& item);
    void share(const QList<ShelfItem>& items);

    // The local path of a shelf URL with its bytes as they are, or empty.
    static std::filesystem::path localPath(const QUrl& url);
    static std::filesystem::path localPath(const ShelfItem& item);
    static QUrl url(const ShelfItem& item);
    // The file URL of a path given as raw bytes.
    static QUrl fileUrl(const std::filesystem::path& path);
    // A path shown to the user (names that are not UTF-8 shown with replacement characters).
    static QString displayPath(const std::filesystem::path& path);

    // Waits for the thumbnails being made (tests).
    void waitForThumbnails();
    // Drops the thumbnail requests not yet begun (at quit).
    void stopThumbnails();
    // For FileActions: the pet hears of what an action made.
    void tellPet(const MascotSignal& signal) { emit petSignal(signal); }

signals:
    void shelfChanged();
    void thumbnailsChanged();
    void petSignal(const kivro::MascotSignal& signal);

private:
    void take(const QList<QUrl>& urls);
    void setShelf(Shelf shelf);
    void save();
    void requestThumbnail(const QString& key, const std::filesystem::path& path);

    Settings& m_settings;
    NotchStatus& m_status;
    HUDModel& m_hud;
    const AppActions& m_actions;
    Shelf m_shelf;
    int m_thumbnailsVersion = 0;
    QHash<QString, QImage> m_thumbnails;
    QSet<QString> m_pending;
    // A file's type icon until its thumbnail is made.
    QFileIconProvider m_icons;
    MediaWorkModule m_media;
    QThreadPool m_workers;
};

} // namespace kivro
