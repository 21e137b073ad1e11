#include "Kivro/Clipboard/ClipThumbnails.h"

#include "KivroCore/Support/Files.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QLoggingCategory>
#include <QMetaObject>

#include <unistd.h>

#include <algorithm>

namespace kivro {

Q_DECLARE_LOGGING_CATEGORY(lcClipboard)

namespace fs = std::filesystem;

namespace {
// Far above any thumbnail's PNG; a larger file there is not one of ours.
constexpr std::size_t kMaxThumbnailBytes = 1 << 20;

QImage readThumbnail(const fs::path& path) {
    std::string bytes;
    try {
        bytes = files::readRegularFile(path, kMaxThumbnailBytes);
    } catch (const files::FileError&) {
        return {};
    }
    QByteArray data = QByteArray::fromStdString(bytes);
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    const QImage image = reader.read();
    // A file of another size was not made for these rows.
    if (image.width() != image.height() || image.width() > ClipThumbnails::kPixels)
        return {};
    return image;
}

void writeThumbnail(const fs::path& path, const QImage& thumbnail) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!QImageWriter(&buffer, "png").write(thumbnail))
        return;
    try {
        files::atomicWrite(path, std::string_view(png.constData(), static_cast<std::size_t>(png.size())),
                           0600);
    } catch (const files::FileError& error) {
        // Still shown this run; made again the next.
        qCInfo(lcClipboard) << "a thumbnail could not be kept:" << error.what();
    }
}
} // namespace

ClipThumbnails::ClipThumbnails(fs::path directory, QObject* parent)
    : QObject(parent), m_directory(std::move(directory)), m_worker(std::make_unique<SerialExecutor>()) {}

ClipThumbnails::~ClipThumbnails() {
    // The worker delivers to this object: it stops before anything else goes.
    m_worker.reset();
}

std::string ClipThumbnails::fileName(std::string_view imageName) {
    std::string stem(imageName);
    if (stem.ends_with(".png"))
        stem.resize(stem.size() - 4);
    return stem + ".thumb.png";
}

QImage ClipThumbnails::squareOf(const QImage& image, int pixels) {
    const int side = std::min(image.width(), image.height());
    if (side <= 0)
        return {};
    const QImage middle = image.copy((image.width() - side) / 2, (image.height() - side) / 2, side, side);
    if (side <= pixels)
        return middle;
    return middle.scaled(pixels, pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage ClipThumbnails::get(const std::string& imageName) {
    const QString key = QString::fromStdString(imageName);
    if (auto it = m_images.find(key); it != m_images.end()) {
        it->used = ++m_uses;
        return it->image;
    }
    if (m_pending.contains(key) || m_unreadable.contains(key))
        return {};
    const fs::path image = m_directory / imageName;
    const fs::path kept = m_directory / fileName(imageName);
    post(key, [image, kept] {
        // An image whose file is gone shows the placeholder, whatever was kept of it.
        std::error_code error;
        if (!fs::is_regular_file(image, error))
            return QImage();
        QImage thumbnail = readThumbnail(kept);
        if (!thumbnail.isNull())
            return thumbnail;
        // Past the reader's allocation limit the image is refused, not decoded.
        QImageReader reader(QString::fromStdString(image.string()), "png");
        thumbnail = squareOf(reader.read());
        if (!thumbnail.isNull())
            writeThumbnail(kept, thumbnail);
        return thumbnail;
    });
    return {};
}

void ClipThumbnails::make(const std::string& imageName, const QImage& decoded) {
    const QString key = QString::fromStdString(imageName);
    if (m_images.contains(key) || m_pending.contains(key))
        return;
    m_unreadable.remove(key);
    const fs::path kept = m_directory / fileName(imageName);
    post(key, [decoded, kept] {
        QImage thumbnail = squareOf(decoded);
        if (!thumbnail.isNull())
            writeThumbnail(kept, thumbnail);
        return thumbnail;
    });
}

void ClipThumbnails::remove(const std::string& imageName) {
    const QString key = QString::fromStdString(imageName);
    m_images.remove(key);
    m_pending.remove(key);
    m_unreadable.remove(key);
    const fs::path kept = m_directory / fileName(imageName);
    ::unlink(kept.c_str());
    // Again after a thumbnail that was being made meanwhile.
    m_worker->post([kept] { ::unlink(kept.c_str()); });
}

void ClipThumbnails::post(const QString& key, std::function<QImage()> work) {
    m_pending.insert(key);
    m_worker->post([this, key, work = std::move(work)] {
        const QImage image = work();
        QMetaObject::invokeMethod(
            this, [this, key, image] { deliver(key, image); }, Qt::QueuedConnection);
    });
}

void ClipThumbnails::deliver(const QString& key, const QImage& image) {
    // An image removed meanwhile is not brought back.
    if (!m_pending.remove(key))
        return;
    if (image.isNull()) {
        m_unreadable.insert(key);
        return;
    }
    if (m_images.size() >= kHeld) {
        auto oldest = std::min_element(m_images.begin(), m_images.end(),
                                       [](const Held& a, const Held& b) { return a.used < b.used; });
        m_images.erase(oldest);
    }
    m_images.insert(key, {image, ++m_uses});
    emit ready(key);
}

void ClipThumbnails::waitForWork() {
    m_worker->waitIdle();
    QCoreApplication::sendPostedEvents(this);
}

} // namespace kivro
