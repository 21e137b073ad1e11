#pragma once

#include <QImage>
#include <QString>

#include <expected>

namespace kivro::cutout {

// The image's subject on a transparent ground, at the image's own size: OpenCV's GrabCut on a copy
// at most kWorkingPixels long, seeded with the centre as the probable subject, its mask scaled back
// as a soft alpha. A best effort: "No subject found" when nothing stands apart from the ground.
inline constexpr int kWorkingPixels = 1024;

std::expected<QImage, QString> subjectOf(const QImage& image);

} // namespace kivro::cutout
