#pragma once

#include <QImage>
#include <QtPlugin>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>

namespace kivro {

// A clip or recording that could not be written; what() is the cause in plain words.
class ClipError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One file being encoded frame by frame. One thread at a time; the file is complete only after
// finish(). Every call throws ClipError.
class FrameWriter {
public:
    virtual ~FrameWriter() = default;
    // Appends one frame at `time`: the presentation time of a video (time-base units,
    // increasing), the delay in hundredths of a second of a GIF frame.
    virtual void append(const QImage& frame, std::int64_t time) = 0;
    virtual void finish() = 0;
    virtual std::int64_t framesWritten() const = 0;
};

// The encoders of promo clips and notch recordings, served by the module kivro-clip.so (H.264 MP4
// through FFmpeg's libraries, GIF through giflib; Kivro/Pet/ClipModule), loaded when the first
// clip or recording is written.
class ClipEncoders {
public:
    static constexpr const char* kModule = "kivro-clip.so";

    struct VideoOptions {
        int width = 0;
        int height = 0;
        // Presentation times count in these units (1/timeBase seconds each).
        int timeBase = 30;
        // The nominal frame rate, for players.
        int frameRate = 30;
        std::int64_t bitRate = 8'000'000;
    };

    virtual ~ClipEncoders() = default;

    // Opens `file` (which may exist, empty) for an H.264 MP4; "No H.264 encoder is available"
    // when FFmpeg has none.
    virtual std::unique_ptr<FrameWriter> mp4(const std::filesystem::path& file,
                                             const VideoOptions& options) = 0;
    // Opens `file` for a `width` by `height` GIF that loops forever; frames of another size are
    // scaled to it.
    virtual std::unique_ptr<FrameWriter> gif(const std::filesystem::path& file, int width, int height) = 0;
};

// Where clips and recordings get their encoders: the app's parts hold one and hand it to what
// writes them. Any thread.
class ClipEncoderModule final {
public:
    // The module's encoders, loading it on first use; throws ClipError with the user's text when the
    // module is missing.
    ClipEncoders& encoders();

private:
    std::atomic<ClipEncoders*> m_loaded{nullptr};
};

} // namespace kivro

#define KivroClipEncoders_iid "com.nelu.kivro.ClipEncoders/1"
Q_DECLARE_INTERFACE(kivro::ClipEncoders, KivroClipEncoders_iid)
