#pragma once

#include <QImage>

#include <filesystem>

namespace kivro {
class MediaWorkModule;
}

namespace kivro::ShelfThumbnail {

// A picture of the file at `path` fitting `pixels` × `pixels`: an image scaled down, a PDF's first
// page, a video's first frame. A null image for anything else and for what cannot be read; broken
// or huge files never take more than bounded memory. PDFs and videos are read by `media`'s work.
// Any thread.
QImage make(const std::filesystem::path& path, int pixels, MediaWorkModule& media);

} // namespace kivro::ShelfThumbnail
