#include "Kivro/Shelf/ShelfModel.h"

#include "Kivro/Base/AppActions.h"
#include "Kivro/Base/HUDModel.h"
#include "Kivro/Base/NotchStatus.h"
#include "Kivro/Base/SettingKeys.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Platform/Share.h"
#include "Kivro/Platform/SystemClipboard.h"
#include "Kivro/Shelf/ShelfThumbnail.h"
#include "KivroCore/Shelf/FileURL.h"
#include "KivroCore/Support/Dates.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMimeData>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include <sys/stat.h>

namespace kivro {

namespace {

Q_LOGGING_CATEGORY(lcShelf, "com.nelu.kivro.shelf")

bool existsAt(const std::string& url) {
    auto path = fileurl::path(url);
    struct stat st {};
    return path && ::stat(path->c_str(), &st) == 0;
}

QString skinExtension() {
    return QStringLiteral("tukskin");
}

bool isSkin(const QUrl& url) {
    const std::string name = ShelfModel::localPath(url).filename().native();
    const std::size_t dot = name.rfind('.');
    return dot != std::string::npos && QString::fromUtf8(name.substr(dot + 1)).toLower() == skinExtension();
}

} // namespace

ShelfModel::ShelfModel(Settings& settings, NotchStatus& status, HUDModel& hud, const AppActions& actions,
                       QObject* parent)
    : QObject(parent), m_settings(settings), m_status(status), m_hud(hud), m_actions(actions) {
    m_workers.setMaxThreadCount(2);
    if (auto bytes = m_settings.value(Keys::shelf)) {
        try {
            m_shelf =
                Shelf::decode(std::string_view(bytes->constData(), static_cast<std::size_t>(bytes->size())));
        } catch (const ShelfDecodeError& error) {
            qCWarning(lcShelf) << "the stored shelf cannot be read:" << error.what();
        }
    }
    m_shelf.prune(existsAt);
    m_status.setShelfCount(static_cast<int>(m_shelf.items.size()));
}

ShelfModel::~ShelfModel() {
    m_workers.clear();
    m_workers.waitForDone();
}

std::filesystem::path ShelfModel::localPath(const QUrl& url) {
    auto path = fileurl::path(url.toEncoded(QUrl::FullyEncoded).toStdString());
    return path ? *path : std::filesystem::path();
}

std::filesystem::path ShelfModel::localPath(const ShelfItem& item) {
    auto path = fileurl::path(item.url);
    return path ? *path : std::filesystem::path();
}

QUrl ShelfModel::url(const ShelfItem& item) {
    return QUrl::fromEncoded(QByteArray::fromStdString(item.url), QUrl::StrictMode);
}

QUrl ShelfModel::fileUrl(const std::filesystem::path& path) {
    return QUrl::fromEncoded(QByteArray::fromStdString(fileurl::fromPath(path)), QUrl::StrictMode);
}

QString ShelfModel::displayPath(const std::filesystem::path& path) {
    return QString::fromUtf8(path.native());
}

void ShelfModel::setShelf(Shelf shelf) {
    if (shelf == m_shelf)
        return;
    m_shelf = std::move(shelf);
    save();
    m_status.setShelfCount(static_cast<int>(m_shelf.items.size()));
    emit shelfChanged();
}

void ShelfModel::save() {
    const std::string bytes = m_shelf.encode();
    m_settings.set(Keys::shelf, QByteArray::fromStdString(bytes));
}

void ShelfModel::accept(const QList<QUrl>& urls) {
    // Taken on the next turn: the drop handler returns first, so a skin's alert never keeps the
    // dragging program waiting for the end of its drag.
    QTimer::singleShot(0, this, [this, urls] { take(urls); });
}

void ShelfModel::take(const QList<QUrl>& urls) {
    QList<QUrl> others;
    for (const QUrl& url : urls) {
        if (url.isLocalFile() && isSkin(url)) {
            if (const auto& install = m_actions.installSkin)
                install(displayPath(localPath(url)));
            else
                qCInfo(lcShelf) << "no skin library to install" << url;
        } else {
            others << url;
        }
    }
    if (others.isEmpty())
        return;
    add(others);
    emit petSignal(MascotSignal::filesDropped(others.size()));
}

void ShelfModel::add(const QList<QUrl>& urls) {
    std::vector<std::string> list;
    list.reserve(static_cast<std::size_t>(urls.size()));
    for (const QUrl& url : urls)
        list.push_back(url.toEncoded(QUrl::FullyEncoded).toStdString());
    Shelf shelf = m_shelf;
    shelf.add(list, dates::now());
    // A repeated add renews the date even when the order stays: always saved.
    m_shelf = Shelf();
    setShelf(std::move(shelf));
}

void ShelfModel::replace(const ShelfItem& item, const QUrl& url) {
    Shelf shelf = m_shelf;
    shelf.replace(item.id, url.toEncoded(QUrl::FullyEncoded).toStdString());
    setShelf(std::move(shelf));
}

void ShelfModel::remove(const ShelfItem& item) {
    Shelf shelf = m_shelf;
    shelf.remove(item.id);
    setShelf(std::move(shelf));
}

void ShelfModel::removeAll() {
    setShelf(Shelf());
}

QIcon ShelfModel::icon(const ShelfItem& item) {
    const QString key = QString::fromStdString(item.url);
    auto cached = m_thumbnails.constFind(key);
    if (cached != m_thumbnails.constEnd())
        return QIcon(QPixmap::fromImage(*cached));
    const std::filesystem::path path = localPath(item);
    requestThumbnail(key, path);
    return m_icons.icon(QFileInfo(displayPath(path)));
}

void ShelfModel::requestThumbnail(const QString& key, const std::filesystem::path& path) {
    if (m_pending.contains(key))
        return;
    m_pending.insert(key);
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double scale = screen ? screen->devicePixelRatio() : 2.0;
    const int pixels = static_cast<int>(kThumbnailPoints * scale);
    QPointer<ShelfModel> self(this);
    m_workers.start([self, &media = m_media, key, path, pixels] {
        QImage image = ShelfThumbnail::make(path, pixels, media);
        if (image.isNull() || !self)
            return;
        QMetaObject::invokeMethod(
            self.data(),
            [self, key, image = std::move(image)] {
                if (!self)
                    return;
                self->m_thumbnails.insert(key, image);
                ++self->m_thumbnailsVersion;
                emit self->thumbnailsChanged();
            },
            Qt::QueuedConnection);
    });
}

void ShelfModel::waitForThumbnails() {
    m_workers.waitForDone();
}

void ShelfModel::stopThumbnails() {
    m_workers.clear();
}

void ShelfModel::reveal(const QList<ShelfItem>& items) {
    QList<QUrl> urls;
    for (const ShelfItem& item : items)
        urls << url(item);
    Share::show(urls);
}

void ShelfModel::preview(const ShelfItem& item) {
    QDesktopServices::openUrl(url(item));
}

void ShelfModel::copyPath(const ShelfItem& item) {
    auto* offer = new QMimeData;
    offer->setText(displayPath(localPath(item)));
    Platform::systemClipboard().copy(offer);
    m_hud.show(
        {QStringLiteral("doc.on.clipboard.fill"), std::nullopt, QStringLiteral("Copied"), std::nullopt}, 1.6);
}

void ShelfModel::share(const QList<ShelfItem>& items) {
    if (items.isEmpty())
        return;
    reveal(items);
}

} // namespace kivro
