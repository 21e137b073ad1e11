#include "Kivro/Shelf/MediaModule/PdfWork.h"

#include "Kivro/Shelf/MediaModule/ImageCodec.h"
#include "KivroCore/Support/ChildProcess.h"

#include <QFile>
#include <QLoggingCategory>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QStandardPaths>

#include <poppler-qt6.h>

#include <climits>
#include <cmath>

namespace kivro::pdfwork {

Q_LOGGING_CATEGORY(lcPdf, "com.nelu.kivro.fileactions")

namespace {

const QString kWriteFailed = QStringLiteral("Couldn't write the PDF");

std::unique_ptr<Poppler::Document> openUnlocked(const QString& path) {
    std::unique_ptr<Poppler::Document> document = Poppler::Document::load(path);
    if (!document || document->isLocked())
        return nullptr;
    return document;
}

// Qt gives an image that states no resolution the screen's default; such an image is 72 dpi here.
double dotsPerInch(const QImage& image) {
    if (image.dotsPerMeterX() == QImage(1, 1, QImage::Format_RGB32).dotsPerMeterX())
        return 72.0;
    const double dpi = image.dotsPerMeterX() * 0.0254;
    return dpi >= 1.0 && dpi <= 10'000.0 ? dpi : 72.0;
}

// Ghostscript reads "%d" and its like in an output file name as the page number.
QString escapedForGhostscript(const QString& path) {
    QString escaped = path;
    return escaped.replace(QLatin1Char('%'), QStringLiteral("%%"));
}

} // namespace

double renderDpi(QSizeF pointSize) {
    const double scale = kRenderDpi / 72.0;
    const double pixels = pointSize.width() * scale * pointSize.height() * scale;
    if (!(pixels > kMaxRenderPixels))
        return kRenderDpi;
    // A little under the exact root, so rounding up to whole pixels stays within the cap.
    return kRenderDpi * std::sqrt(kMaxRenderPixels / pixels) * 0.999;
}

bool opens(const QString& path) {
    return openUnlocked(path) != nullptr;
}

std::expected<void, QString> imagesToPdf(const QStringList& images, const QString& output) {
    QPdfWriter writer(output);
    writer.setCreator(QStringLiteral("Kivro"));
    QPainter painter;
    int pages = 0;
    for (const QString& path : images) {
        auto image = imagecodec::read(path, INT_MAX);
        if (!image)
            continue;
        const double dpi = dotsPerInch(*image);
        const QPageSize size(QSizeF(image->width() * 72.0 / dpi, image->height() * 72.0 / dpi),
                             QPageSize::Point, QString(), QPageSize::ExactMatch);
        writer.setPageLayout(QPageLayout(size, QPageLayout::Portrait, QMarginsF()));
        if (pages == 0) {
            if (!painter.begin(&writer))
                return std::unexpected(kWriteFailed);
        } else if (!writer.newPage()) {
            return std::unexpected(kWriteFailed);
        }
        const QRectF page = writer.pageLayout().fullRectPixels(writer.resolution());
        painter.drawImage(QRectF(QPointF(0, 0), page.size()), *image);
        ++pages;
    }
    if (pages == 0)
        return std::unexpected(QStringLiteral("Couldn't read the image"));
    if (!painter.end())
        return std::unexpected(kWriteFailed);
    return {};
}

std::expected<void, QString> compressPdf(const QString& source, const QString& output,
                                         std::chrono::milliseconds deadline) {
    if (!opens(source))
        return std::unexpected(QStringLiteral("Couldn't open the PDF"));
    const QString gs = QStandardPaths::findExecutable(QStringLiteral("gs"));
    if (gs.isEmpty()) {
        qCWarning(lcPdf) << "Ghostscript (gs) is not installed";
        return std::unexpected(kWriteFailed);
    }
    const std::vector<std::string> argv = {
        QFile::encodeName(gs).toStdString(),
        "-dSAFER",
        "-dBATCH",
        "-dNOPAUSE",
        "-dQUIET",
        "-sDEVICE=pdfwrite",
        "-dPDFSETTINGS=/ebook",
        "-sOutputFile=" + QFile::encodeName(escapedForGhostscript(output)).toStdString(),
        // An absolute path, so the name can never read as an option.
        QFile::encodeName(source).toStdString(),
    };
    const ChildProcess::Result result = ChildProcess::run(argv, deadline);
    if (!result.succeeded()) {
        if (result.end == ChildProcess::End::timedOut)
            qCWarning(lcPdf) << "Ghostscript ran out of time on" << source;
        else
            qCWarning(lcPdf) << "Ghostscript failed on" << source << int(result.end) << result.code
                             << QString::fromLocal8Bit(result.output);
        return std::unexpected(kWriteFailed);
    }
    if (!opens(output))
        return std::unexpected(kWriteFailed);
    return {};
}

bool renderPages(const QString& path, int maxPages, const std::function<void(int, int, QImage)>& page) {
    std::unique_ptr<Poppler::Document> document = openUnlocked(path);
    if (!document)
        return false;
    document->setRenderHint(Poppler::Document::Antialiasing);
    document->setRenderHint(Poppler::Document::TextAntialiasing);
    const int count = std::min(document->numPages(), maxPages);
    for (int index = 0; index < count; ++index) {
        std::unique_ptr<Poppler::Page> pdfPage = document->page(index);
        if (!pdfPage) {
            page(index, count, QImage());
            continue;
        }
        const double dpi = renderDpi(pdfPage->pageSizeF());
        page(index, count, pdfPage->renderToImage(dpi, dpi));
    }
    return true;
}

} // namespace kivro::pdfwork
