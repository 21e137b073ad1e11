#include "Kivro/Shelf/MediaModule/ImageCodec.h"

#include <QColorSpace>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <libheif/heif.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace kivro::imagecodec {

namespace {

const QString kReadFailed = QStringLiteral("Couldn't read the image");
const QString kSaveFailed = QStringLiteral("Couldn't save the image");

struct HeifDeleter {
    void operator()(heif_context* p) const { heif_context_free(p); }
    void operator()(heif_image_handle* p) const { heif_image_handle_release(p); }
    void operator()(heif_image* p) const { heif_image_release(p); }
    void operator()(heif_encoder* p) const { heif_encoder_release(p); }
    void operator()(heif_decoding_options* p) const { heif_decoding_options_free(p); }
};
template <typename T> using HeifPtr = std::unique_ptr<T, HeifDeleter>;

// The same ceiling Qt's own readers apply, so a HEIF file cannot ask for more memory than a PNG.
bool withinAllocationLimit(qint64 width, qint64 height) {
    if (width <= 0 || height <= 0)
        return false;
    const qint64 limitMB = QImageReader::allocationLimit();
    return limitMB <= 0 || width * height * 4 <= limitMB * 1024 * 1024;
}

bool looksLikeHeif(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(12);
    if (head.size() < 12)
        return false;
    const heif_filetype_result kind =
        heif_check_filetype(reinterpret_cast<const uint8_t*>(head.constData()), head.size());
    return kind == heif_filetype_yes_supported || kind == heif_filetype_maybe;
}

std::expected<QImage, QString> readHeif(const QString& path, bool applyOrientation) {
    HeifPtr<heif_context> context(heif_context_alloc());
    if (!context ||
        heif_context_read_from_file(context.get(), QFile::encodeName(path).constData(), nullptr).code !=
            heif_error_Ok)
        return std::unexpected(kReadFailed);
    heif_image_handle* rawHandle = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &rawHandle).code != heif_error_Ok)
        return std::unexpected(kReadFailed);
    HeifPtr<heif_image_handle> handle(rawHandle);
    if (!withinAllocationLimit(heif_image_handle_get_width(handle.get()),
                               heif_image_handle_get_height(handle.get())))
        return std::unexpected(kReadFailed);
    const bool alpha = heif_image_handle_has_alpha_channel(handle.get());
    HeifPtr<heif_decoding_options> options(heif_decoding_options_alloc());
    options->ignore_transformations = applyOrientation ? 0 : 1;
    heif_image* rawImage = nullptr;
    if (heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB,
                          alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, options.get())
            .code != heif_error_Ok)
        return std::unexpected(kReadFailed);
    HeifPtr<heif_image> image(rawImage);
    int stride = 0;
    const uint8_t* plane = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
    if (!plane || width <= 0 || height <= 0)
        return std::unexpected(kReadFailed);
    return QImage(plane, width, height, stride, alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888)
        .copy();
}

// A copy of the pixels and the colour space only: text chunks, DPI and the like stay behind.
QImage withoutMetadata(const QImage& source) {
    QImage image = source;
    switch (source.format()) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
    case QImage::Format_Indexed8:
    case QImage::Format_Alpha8:
    case QImage::Format_Grayscale8:
        image =
            source.convertToFormat(source.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        break;
    default:
        break;
    }
    QImage bare(image.size(), image.format());
    if (bare.isNull())
        return bare;
    const qsizetype rowBytes = std::min(bare.bytesPerLine(), image.bytesPerLine());
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(bare.scanLine(y), image.constScanLine(y), rowBytes);
    bare.setColorSpace(image.colorSpace());
    return bare;
}

QImage overWhite(const QImage& image) {
    if (!image.hasAlphaChannel())
        return image;
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
    painter.end();
    flat.setColorSpace(image.colorSpace());
    return flat;
}

std::expected<void, QString> writeHeif(const QImage& source, double quality, const QString& path) {
    const QString cantWrite = QStringLiteral("Can't write ") + description(Format::heic);
    HeifPtr<heif_context> context(heif_context_alloc());
    heif_encoder* rawEncoder = nullptr;
    if (!context ||
        heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &rawEncoder).code !=
            heif_error_Ok)
        return std::unexpected(cantWrite);
    HeifPtr<heif_encoder> encoder(rawEncoder);
    QFile probe(path);
    if (!probe.open(QIODevice::WriteOnly))
        return std::unexpected(cantWrite);
    probe.close();

    heif_encoder_set_lossy_quality(encoder.get(), int(std::lround(quality * 100)));
    const bool alpha = source.hasAlphaChannel();
    const QImage pixels = source.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    heif_image* rawImage = nullptr;
    if (heif_image_create(pixels.width(), pixels.height(), heif_colorspace_RGB,
                          alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, &rawImage)
            .code != heif_error_Ok)
        return std::unexpected(kSaveFailed);
    HeifPtr<heif_image> image(rawImage);
    if (heif_image_add_plane(image.get(), heif_channel_interleaved, pixels.width(), pixels.height(), 8)
            .code != heif_error_Ok)
        return std::unexpected(kSaveFailed);
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(image.get(), heif_channel_interleaved, &stride);
    const qsizetype rowBytes = qsizetype(pixels.width()) * (alpha ? 4 : 3);
    for (int y = 0; y < pixels.height(); ++y)
        std::memcpy(plane + qsizetype(y) * stride, pixels.constScanLine(y), rowBytes);
    if (heif_context_encode_image(context.get(), image.get(), encoder.get(), nullptr, nullptr).code !=
            heif_error_Ok ||
        heif_context_write_to_file(context.get(), QFile::encodeName(path).constData()).code != heif_error_Ok)
        return std::unexpected(kSaveFailed);
    return {};
}

} // namespace

std::expected<QImage, QString> read(const QString& path, std::optional<int> maxPixel) {
    const bool applyOrientation = maxPixel.has_value();
    QImage image;
    if (looksLikeHeif(path)) {
        auto heif = readHeif(path, applyOrientation);
        if (!heif)
            return heif;
        image = std::move(*heif);
    } else {
        QImageReader reader(path);
        reader.setDecideFormatFromContent(true);
        reader.setAutoTransform(applyOrientation);
        if (!reader.read(&image) || image.isNull())
            return std::unexpected(kReadFailed);
    }
    if (maxPixel && std::max(image.width(), image.height()) > *maxPixel) {
        const QSize fitted = image.size().scaled(*maxPixel, *maxPixel, Qt::KeepAspectRatio);
        image = image.scaled(fitted.expandedTo({1, 1}), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return image;
}

std::expected<void, QString> write(const QImage& source, Format format, double quality, const QString& path) {
    if (source.isNull())
        return std::unexpected(kSaveFailed);
    const QImage image = withoutMetadata(format == Format::jpeg ? overWhite(source) : source);
    if (image.isNull())
        return std::unexpected(kSaveFailed);
    if (format == Format::heic)
        return writeHeif(image, quality, path);

    QImageWriter writer(path, format == Format::png ? "png" : "jpeg");
    // A PNG is lossless whatever the quality; Qt would read it as a zlib level instead.
    if (format == Format::jpeg)
        writer.setQuality(int(std::lround(quality * 100)));
    if (!writer.canWrite()) {
        if (writer.error() == QImageWriter::DeviceError)
            return std::unexpected(QStringLiteral("Can't write ") + description(format));
        return std::unexpected(QStringLiteral("Can't write that format"));
    }
    if (!writer.write(image))
        return std::unexpected(kSaveFailed);
    return {};
}

} // namespace kivro::imagecodec
