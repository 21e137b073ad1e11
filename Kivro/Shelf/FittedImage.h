#pragma once

#include <QImage>

namespace kivro {

// `image` scaled down to fit a `pixels` square, never up; the app and the media module both use it.
inline QImage fittedImage(const QImage& image, int pixels) {
    if (image.isNull())
        return {};
    if (image.width() <= pixels && image.height() <= pixels)
        return image;
    return image.scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

} // namespace kivro
