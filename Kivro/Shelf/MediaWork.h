#pragma once

#include "Kivro/Shelf/ImageFormat.h"
#include "KivroCore/Shelf/ZipArchive.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <QtPlugin>

#include <atomic>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>

namespace kivro {

// The media work of the file actions and the shelf's thumbnails, served by the module
// kivro-media.so (libheif, Poppler, Tesseract, OpenCV, FFmpeg, libzip; Kivro/Shelf/MediaModule), loaded
// when the first file action or thumbnail needs it. Errors are the user's text. Blocking calls: run
// them on a worker. Callable from several threads at once.
class MediaWork {
public:
    static constexpr const char* kModule = "kivro-media.so";

    enum class VideoPreset { hevc1080, p720 };
    // Called with the share of the work done so far, from 0 to 1, on the working thread.
    using Progress = std::function<void(double)>;

    virtual ~MediaWork() = default;

    virtual std::expected<QImage, QString> readImage(const QString& path, std::optional<int> maxPixel) = 0;
    virtual std::expected<void, QString> writeImage(const QImage& image, imagecodec::Format format,
                                                    double quality, const QString& path) = 0;
    virtual bool pdfOpens(const QString& path) = 0;
    virtual std::expected<void, QString> imagesToPdf(const QStringList& images, const QString& output) = 0;
    virtual std::expected<void, QString> compressPdf(const QString& source, const QString& output) = 0;
    virtual std::expected<QImage, QString> subjectOf(const QImage& image) = 0;
    virtual std::expected<void, QString> exportVideo(const QString& source, const QString& output,
                                                     VideoPreset preset, const QString& presetLabel,
                                                     const Progress& progress) = 0;
    virtual QString textOf(const QStringList& files, const Progress& progress) = 0;
    // A PDF's first page and a video's first frame fitting `pixels` × `pixels`; null when the file
    // cannot be read.
    virtual QImage pdfThumbnail(const QString& path, int pixels) = 0;
    virtual QImage videoThumbnail(const std::filesystem::path& path, int pixels) = 0;
    // The archive of `entries` (ziparchive::plan) at `output`, replaced; throws ZipError.
    virtual void writeZip(const std::vector<ziparchive::Entry>& entries,
                          const std::filesystem::path& output) = 0;
};

// Where the file actions and the shelf's tiles get their media work: each holds one. Any thread.
class MediaWorkModule final {
public:
    // The module's work, loading it on first use; null with `error` set to the user's text when the
    // module is missing.
    MediaWork* work(QString* error = nullptr);

private:
    std::atomic<MediaWork*> m_loaded{nullptr};
};

} // namespace kivro

#define KivroMediaWork_iid "com.nelu.kivro.MediaWork/1"
Q_DECLARE_INTERFACE(kivro::MediaWork, KivroMediaWork_iid)
