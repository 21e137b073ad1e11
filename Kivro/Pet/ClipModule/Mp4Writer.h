#pragma once

#include "Kivro/Pet/ClipEncoders.h"

#include <QImage>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

namespace kivro {

// Encodes BGRA frames into an H.264 MP4 file with FFmpeg's libraries (libx264 when present).
// One thread at a time; the file is complete only after finish().
class Mp4Writer final {
public:
    using Options = ClipEncoders::VideoOptions;

    // Opens `file` (which may exist, empty) for writing; throws ClipError, "No H.264 encoder is
    // available" when FFmpeg has none.
    Mp4Writer(const std::filesystem::path& file, const Options& options);
    ~Mp4Writer();
    Mp4Writer(const Mp4Writer&) = delete;
    Mp4Writer& operator=(const Mp4Writer&) = delete;

    // Appends one frame shown from `pts` (in time-base units, increasing). The image is scaled to
    // the video's size when it differs. Throws ClipError.
    void append(const QImage& frame, std::int64_t pts);
    // Drains the encoder and closes the file. Throws ClipError.
    void finish();
    std::int64_t framesWritten() const { return m_frames; }

private:
    struct Codec;
    void encode(bool flush);

    std::unique_ptr<Codec> m_codec;
    std::int64_t m_frames = 0;
    std::int64_t m_lastPts = -1;
    bool m_finished = false;
};

} // namespace kivro
