#pragma once

#include "Kivro/Shelf/MediaWork.h"

#include <QSize>
#include <QString>

#include <expected>
#include <functional>

namespace kivro {

// Re-encodes one video into an MP4 with the FFmpeg libraries: H.264 or HEVC (tagged hvc1) within
// a box turned like the video (never enlarged), AAC audio, the index at the front, the rotation
// kept. Blocks; run it on a worker.
class VideoExport final {
public:
    using Preset = MediaWork::VideoPreset;

    // Called with the share of the video encoded so far, from 0 to 1, on the exporting thread.
    using Progress = std::function<void(double)>;

    // The frame size a `coded` picture gets: within the preset's box (turned for portrait),
    // never larger than it was, with even sides.
    static QSize outputSize(QSize coded, Preset preset);

    // Writes `source` to `output`. The error is the user's text: "This video can't be exported at
    // " + `presetLabel` when the file has no video stream, no decoder or no encoder; "Couldn't
    // export the video" when writing fails.
    static std::expected<void, QString> run(const QString& source, const QString& output, Preset preset,
                                            const QString& presetLabel, const Progress& progress = {});
};

} // namespace kivro
