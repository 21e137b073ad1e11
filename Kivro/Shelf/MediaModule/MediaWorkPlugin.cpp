#include "Kivro/Shelf/MediaModule/MediaWorkPlugin.h"

#include "Kivro/Shelf/MediaModule/CutOut.h"
#include "Kivro/Shelf/MediaModule/ImageCodec.h"
#include "Kivro/Shelf/MediaModule/MediaThumbnails.h"
#include "Kivro/Shelf/MediaModule/PdfWork.h"
#include "Kivro/Shelf/MediaModule/TextRecognizer.h"
#include "Kivro/Shelf/MediaModule/VideoExport.h"

namespace kivro {

std::expected<QImage, QString> MediaWorkPlugin::readImage(const QString& path, std::optional<int> maxPixel) {
    return imagecodec::read(path, maxPixel);
}

std::expected<void, QString> MediaWorkPlugin::writeImage(const QImage& image, imagecodec::Format format,
                                                         double quality, const QString& path) {
    return imagecodec::write(image, format, quality, path);
}

bool MediaWorkPlugin::pdfOpens(const QString& path) {
    return pdfwork::opens(path);
}

std::expected<void, QString> MediaWorkPlugin::imagesToPdf(const QStringList& images, const QString& output) {
    return pdfwork::imagesToPdf(images, output);
}

std::expected<void, QString> MediaWorkPlugin::compressPdf(const QString& source, const QString& output) {
    return pdfwork::compressPdf(source, output);
}

std::expected<QImage, QString> MediaWorkPlugin::subjectOf(const QImage& image) {
    return cutout::subjectOf(image);
}

std::expected<void, QString> MediaWorkPlugin::exportVideo(const QString& source, const QString& output,
                                                          VideoPreset preset, const QString& presetLabel,
                                                          const Progress& progress) {
    return VideoExport::run(source, output, preset, presetLabel, progress);
}

QString MediaWorkPlugin::textOf(const QStringList& files, const Progress& progress) {
    return TextRecognizer::textOf(files, progress);
}

QImage MediaWorkPlugin::pdfThumbnail(const QString& path, int pixels) {
    return MediaThumbnails::ofPdf(path, pixels);
}

QImage MediaWorkPlugin::videoThumbnail(const std::filesystem::path& path, int pixels) {
    return MediaThumbnails::ofVideo(path, pixels);
}

void MediaWorkPlugin::writeZip(const std::vector<ziparchive::Entry>& entries,
                               const std::filesystem::path& output) {
    ziparchive::write(entries, output);
}

} // namespace kivro
