#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>

namespace kivro::test {

// The PNG bytes of `image`, as a program copying it offers them.
inline QByteArray pngOf(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    return bytes;
}

} // namespace kivro::test
