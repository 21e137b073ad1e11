// The image, PDF, video and text actions of FileActions: each reads its source, then writes its
// output through the frame's reserved name.
#include "Kivro/Shelf/FileActions.h"

#include "Kivro/Base/HUDModel.h"
#include "Kivro/Kit/Palette.h"
#include "Kivro/Platform/SystemClipboard.h"
#include "Kivro/Shelf/MediaWork.h"
#include "Kivro/Shelf/ProgressHUD.h"
#include "Kivro/Shelf/ShelfModel.h"

#include <QFile>
#include <QMimeData>
#include <QPointer>
#include <QThreadPool>

#include <atomic>
#include <climits>
#include <memory>

namespace kivro {

namespace fs = std::filesystem;

namespace {

constexpr int kCompressedPixels = 2560;

[[noreturn]] void failWith(const QString& message) {
    throw FileActions::ActionError(message.toStdString());
}

QString qtPath(const fs::path& path) {
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
}

imagecodec::Format codecFormat(FileActions::ImageFormat format) {
    switch (format) {
    case FileActions::ImageFormat::png:
        return imagecodec::Format::png;
    case FileActions::ImageFormat::jpeg:
        return imagecodec::Format::jpeg;
    case FileActions::ImageFormat::heic:
        return imagecodec::Format::heic;
    }
    return imagecodec::Format::png;
}

QImage readImage(MediaWork& media, const fs::path& source, std::optional<int> maxPixel = std::nullopt) {
    auto image = media.readImage(qtPath(source), maxPixel);
    if (!image)
        failWith(image.error());
    return *image;
}

// What writes `image` into an output's temp file.
std::function<void(const fs::path&)> imageWriter(MediaWork& media, const QImage& image,
                                                 imagecodec::Format format, double quality) {
    return [&media, image, format, quality](const fs::path& temp) {
        if (auto written = media.writeImage(image, format, quality, qtPath(temp)); !written)
            failWith(written.error());
    };
}

std::vector<fs::path> pathsOf(const QList<QUrl>& files) {
    std::vector<fs::path> paths;
    for (const QUrl& url : files)
        paths.push_back(FileActions::pathOf(url));
    return paths;
}

} // namespace

MediaWork& FileActions::media() {
    QString error;
    MediaWork* work = m_media->work(&error);
    if (!work)
        failWith(error);
    return *work;
}

FileActions::Work FileActions::countedFiles(const QString& title, qsizetype count, Work work) {
    auto progress = std::make_shared<ProgressHUD>(
        HUDModel::HUD{QStringLiteral("wand.and.stars"), std::nullopt, title, std::nullopt}, 60, m_hud);
    auto done = std::make_shared<std::atomic<qsizetype>>(0);
    return [=](const fs::path& input) {
        auto output = work(input);
        progress->report(double(++*done) / double(std::max<qsizetype>(count, 1)));
        return output;
    };
}

void FileActions::batch(const QString& title, const QList<QUrl>& files, Work work) {
    run(title, files, countedFiles(title, files.size(), std::move(work)));
}

void FileActions::convert(const QList<QUrl>& files, ImageFormat format) {
    batch(QStringLiteral("Converting…"), files, [this, format](const fs::path& input) {
        const imagecodec::Format to = codecFormat(format);
        return writeOutput(input, std::nullopt, imagecodec::extension(to).toStdString(),
                           imageWriter(media(), readImage(media(), input), to, 0.9));
    });
}

void FileActions::compressImages(const QList<QUrl>& files) {
    batch(QStringLiteral("Compressing…"), files, [this](const fs::path& input) {
        const auto format =
            imagecodec::isPngName(qtPath(input)) ? imagecodec::Format::png : imagecodec::Format::jpeg;
        return writeCompressed(
            input, imagecodec::extension(format).toStdString(),
            imageWriter(media(), readImage(media(), input, kCompressedPixels), format, 0.65));
    });
}

void FileActions::imagesToPDF(const QList<QUrl>& files) {
    if (files.isEmpty())
        return;
    const std::vector<fs::path> images = pathsOf(files);
    run(QStringLiteral("Making PDF…"), {files.front()}, [this, images](const fs::path&) {
        QStringList sources;
        for (const fs::path& image : images)
            sources << qtPath(image);
        const std::optional<std::string> suffix =
            images.size() == 1 ? std::nullopt : std::optional<std::string>("images");
        return writeOutput(images.front(), suffix, "pdf", [&](const fs::path& temp) {
            if (auto written = media().imagesToPdf(sources, qtPath(temp)); !written)
                failWith(written.error());
        });
    });
}

void FileActions::compressPDF(const QList<QUrl>& files) {
    batch(QStringLiteral("Compressing PDF…"), files, [this](const fs::path& input) {
        const QString source = qtPath(input);
        if (!media().pdfOpens(source))
            failWith(QStringLiteral("Couldn't open the PDF"));
        return writeCompressed(input, "pdf", [&](const fs::path& temp) {
            if (auto written = media().compressPdf(source, qtPath(temp)); !written)
                failWith(written.error());
        });
    });
}

void FileActions::removeBackground(const QList<QUrl>& files) {
    batch(QStringLiteral("Cutting out…"), files, [this](const fs::path& input) {
        auto subject = media().subjectOf(readImage(media(), input));
        if (!subject)
            failWith(subject.error());
        return writeOutput(input, "cutout", "png",
                           imageWriter(media(), *subject, imagecodec::Format::png, 1.0));
    });
}

void FileActions::compressVideo(const QList<QUrl>& files, VideoQuality quality) {
    const HUDModel::HUD exporting{QStringLiteral("film"), std::nullopt, QStringLiteral("Exporting…"),
                                  std::nullopt};
    m_hud.show(exporting, 60);
    if (files.isEmpty()) {
        finish({});
        return;
    }
    auto progress = std::make_shared<ProgressHUD>(exporting, 60, m_hud);
    const MediaWork::VideoPreset preset =
        quality == VideoQuality::hevc1080 ? MediaWork::VideoPreset::hevc1080 : MediaWork::VideoPreset::p720;
    m_mediaWorkers->start([this, inputs = pathsOf(files), preset, label = toString(quality), progress] {
        QList<QUrl> outputs;
        qsizetype kept = 0;
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            const auto share = [&, i](double part) {
                progress->report((double(i) + part) / double(inputs.size()));
            };
            try {
                const auto output = writeCompressed(inputs[i], "mp4", [&](const fs::path& temp) {
                    if (auto exported =
                            media().exportVideo(qtPath(inputs[i]), qtPath(temp), preset, label, share);
                        !exported)
                        failWith(exported.error());
                });
                if (output)
                    outputs << ShelfModel::fileUrl(*output);
                else
                    ++kept;
            } catch (const std::exception& error) {
                const QString message = QString::fromUtf8(error.what());
                onGuiThread([this, message] { fail(message); });
                return;
            }
        }
        onGuiThread([this, outputs, kept] { finish(outputs, kept); });
    });
}

void FileActions::copyText(const QList<QUrl>& files, std::function<void()> finished) {
    const HUDModel::HUD reading{QStringLiteral("text.viewfinder"), std::nullopt, QStringLiteral("Reading…"),
                                std::nullopt};
    m_hud.show(reading, 30);
    auto progress = std::make_shared<ProgressHUD>(reading, 30, m_hud);
    QStringList sources;
    for (const fs::path& path : pathsOf(files))
        sources << qtPath(path);
    m_mediaWorkers->start([this, sources, progress, finished = std::move(finished)] {
        QString missing;
        MediaWork* work = m_media->work(&missing);
        if (!work) {
            onGuiThread([this, missing, finished] {
                fail(missing);
                if (finished)
                    finished();
            });
            return;
        }
        const QString text = work->textOf(sources, [&](double share) { progress->report(share); });
        onGuiThread([this, text, finished] {
            putOnClipboard(text);
            if (finished)
                finished();
        });
    });
}

void FileActions::putOnClipboard(const QString& text) {
    if (text.isEmpty()) {
        m_hud.show(
            {QStringLiteral("text.viewfinder"), std::nullopt, QStringLiteral("No text"), QColor(Qt::red)},
            2.5);
        return;
    }
    auto* offer = new QMimeData;
    offer->setText(text);
    Platform::systemClipboard().copy(offer);
    m_hud.show({QStringLiteral("text.viewfinder"), std::nullopt, QStringLiteral("Copied"), Palette::accent()},
               2);
    m_shelf.tellPet(MascotSignal::clipboardCopied());
}

} // namespace kivro
