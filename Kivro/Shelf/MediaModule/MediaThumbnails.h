#pragma once

#include <QImage>
#include <QString>

#include <filesystem>

namespace kivro::MediaThumbnails {

// The first page of the PDF at `path` fitting `pixels` × `pixels`; null when it does not open.
QImage ofPdf(const QString& path, int pixels);
// The first frame of the video at `path`, reading a bounded number of packets; null when none
// decodes.
QImage ofVideo(const std::filesystem::path& path, int pixels);

} // namespace kivro::MediaThumbnails
