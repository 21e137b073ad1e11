#pragma once

#include "Kivro/Shelf/ImageFormat.h"

#include <QImage>
#include <QString>

#include <expected>
#include <optional>

namespace kivro::imagecodec {

// The first image of `path`. With `maxPixel`, the stored orientation is applied and the image is
// scaled down to fit that many pixels on its longer side (never up); without, the pixels come as
// stored. HEIF files go through libheif, the rest through Qt's image plugins. The error is the
// user's text ("Couldn't read the image"), also for an image past Qt's allocation limit.
std::expected<QImage, QString> read(const QString& path, std::optional<int> maxPixel = std::nullopt);

// Writes `image` to `path` with a lossy quality from 0 to 1 and no metadata of its source. A JPEG
// gets the image over white where it was transparent. The error is the user's text.
std::expected<void, QString> write(const QImage& image, Format format, double quality, const QString& path);

} // namespace kivro::imagecodec
