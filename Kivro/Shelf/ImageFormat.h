#pragma once

#include <QMimeDatabase>
#include <QString>

namespace kivro::imagecodec {

// The formats the shelf's image actions write. Header-only: the app names formats and files
// without loading the media module, which does the reading and writing.
enum class Format { png, jpeg, heic };

inline QString mimeName(Format format) {
    switch (format) {
    case Format::png:
        return QStringLiteral("image/png");
    case Format::jpeg:
        return QStringLiteral("image/jpeg");
    case Format::heic:
        return QStringLiteral("image/heif");
    }
    return {};
}

// "png", "jpeg" (never "jpg"), "heic".
inline QString extension(Format format) {
    switch (format) {
    case Format::png:
        return QStringLiteral("png");
    case Format::jpeg:
        return QStringLiteral("jpeg");
    case Format::heic:
        return QStringLiteral("heic");
    }
    return QStringLiteral("img");
}

// The desktop's name of the format, as in "Can't write PNG image".
inline QString description(Format format) {
    const QString comment = QMimeDatabase().mimeTypeForName(mimeName(format)).comment();
    if (!comment.isEmpty())
        return comment;
    switch (format) {
    case Format::png:
        return QStringLiteral("PNG image");
    case Format::jpeg:
        return QStringLiteral("JPEG image");
    case Format::heic:
        return QStringLiteral("HEIC image");
    }
    return {};
}

// Whether the file's name (not its content) says PNG.
inline bool isPngName(const QString& path) {
    return QMimeDatabase()
        .mimeTypeForFile(path, QMimeDatabase::MatchExtension)
        .inherits(QStringLiteral("image/png"));
}

} // namespace kivro::imagecodec
