#include "Kivro/Shelf/ShelfThumbnail.h"
#include "Kivro/Shelf/FittedImage.h"

#include "Kivro/Shelf/MediaWork.h"

#include <QFile>
#include <QImageReader>
#include <QMimeDatabase>

namespace kivro::ShelfThumbnail {

namespace {

// Images larger than this (in pixels) are not decoded at all: a crafted header could ask for
// gigabytes.
constexpr qint64 kMaxSourcePixels = 200'000'000;

QImage fromImageFile(const QString& path, int pixels) {
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (size.isValid()) {
        if (qint64(size.width()) * size.height() > kMaxSourcePixels)
            return {};
        if (size.width() > pixels || size.height() > pixels)
            reader.setScaledSize(size.scaled(pixels, pixels, Qt::KeepAspectRatio));
    }
    return fittedImage(reader.read(), pixels);
}

// A PDF's or a video's picture comes from the media module; without it the tile shows its icon.
template <class Make> QImage withMediaWork(MediaWorkModule& media, Make make) {
    MediaWork* work = media.work();
    return work ? make(*work) : QImage();
}

} // namespace

QImage make(const std::filesystem::path& path, int pixels, MediaWorkModule& media) {
    const QString name = QFile::decodeName(QByteArray::fromStdString(path.native()));
    // Only regular files: reading a FIFO or a device would block the worker for ever.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return {};
    const QMimeType type = QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    if (type.name().startsWith(QLatin1String("image/")))
        return fromImageFile(name, pixels);
    if (type.name() == QLatin1String("application/pdf") || type.inherits(QStringLiteral("application/pdf")))
        return withMediaWork(media, [&](MediaWork& work) { return work.pdfThumbnail(name, pixels); });
    if (type.name().startsWith(QLatin1String("video/")))
        return withMediaWork(media, [&](MediaWork& work) { return work.videoThumbnail(path, pixels); });
    return {};
}

} // namespace kivro::ShelfThumbnail
