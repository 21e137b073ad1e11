#pragma once

#include "Kivro/Shelf/MediaWork.h"

#include <QObject>

namespace kivro {

// The root object of kivro-media.so: the media work over libheif, Poppler, Tesseract, OpenCV,
// FFmpeg and libzip.
class MediaWorkPlugin final : public QObject, public MediaWork {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID KivroMediaWork_iid)
    Q_INTERFACES(kivro::MediaWork)
public:
    std::expected<QImage, QString> readImage(const QString& path, std::optional<int> maxPixel) override;
    std::expected<void, QString> writeImage(const QImage& image, imagecodec::Format format, double quality,
                                            const QString& path) override;
    bool pdfOpens(const QString& path) override;
    std::expected<void, QString> imagesToPdf(const QStringList& images, const QString& output) override;
    std::expected<void, QString> compressPdf(const QString& source, const QString& output) override;
    std::expected<QImage, QString> subjectOf(const QImage& image) override;
    std::expected<void, QString> exportVideo(const QString& source, const QString& output, VideoPreset preset,
                                             const QString& presetLabel, const Progress& progress) override;
    QString textOf(const QStringList& files, const Progress& progress) override;
    QImage pdfThumbnail(const QString& path, int pixels) override;
    QImage videoThumbnail(const std::filesystem::path& path, int pixels) override;
    void writeZip(const std::vector<ziparchive::Entry>& entries,
                  const std::filesystem::path& output) override;
};

} // namespace kivro
