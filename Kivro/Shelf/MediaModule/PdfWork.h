#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

#include <chrono>
#include <expected>
#include <functional>
#include <optional>

namespace kivro::pdfwork {

// Renders at twice a page's size in points (144 dpi), but never above this many pixels.
inline constexpr double kRenderDpi = 144.0;
inline constexpr double kMaxRenderPixels = 25'000'000.0;

// The resolution at which a page of `pointSize` is rendered: kRenderDpi, lowered so that the image
// stays within kMaxRenderPixels.
double renderDpi(QSizeF pointSize);

// Whether `path` opens as a PDF that is not locked by a password.
bool opens(const QString& path);

// One page per readable image of `images`, in order, each at its own size (its DPI, else 72),
// written to `output`. Unreadable images are left out; with none readable the error is
// "Couldn't read the image" and nothing is written.
std::expected<void, QString> imagesToPdf(const QStringList& images, const QString& output);

// Rewrites `source` to `output` with Ghostscript's screen-sized image settings. The source must
// open as a PDF first ("Couldn't open the PDF"); a Ghostscript failure, or its running past
// `deadline`, is "Couldn't write the PDF".
std::expected<void, QString> compressPdf(const QString& source, const QString& output,
                                         std::chrono::milliseconds deadline = std::chrono::minutes(10));

// The first `maxPages` pages of the PDF at `path` rendered for reading, handed one by one to
// `page` with the page's index and the count of pages to render. False when the file does not open
// as a PDF (or is locked); a page that does not render is skipped.
bool renderPages(const QString& path, int maxPages,
                 const std::function<void(int index, int count, QImage)>& page);

} // namespace kivro::pdfwork
