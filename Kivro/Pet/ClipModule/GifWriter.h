#pragma once

#include <QImage>

#include <filesystem>

struct GifFileType;

namespace kivro {

// Writes a looping animated GIF with giflib: each frame gets its own palette of at most 256
// colours, and a delay in hundredths of a second. One thread at a time; the file is complete only
// after finish().
class GifWriter final {
public:
    // Opens `file` (which may exist, empty) for a `width` by `height` animation that loops
    // forever. Throws ClipError.
    GifWriter(const std::filesystem::path& file, int width, int height);
    ~GifWriter();
    GifWriter(const GifWriter&) = delete;
    GifWriter& operator=(const GifWriter&) = delete;

    // Adds a frame shown for `delayCentiseconds`; a frame of another size is scaled smoothly to
    // the animation's. Throws ClipError.
    void append(const QImage& frame, int delayCentiseconds);
    // Writes the trailer and closes the file. Throws ClipError.
    void finish();
    int framesWritten() const { return m_frames; }

private:
    void fail(const char* what, int code);

    GifFileType* m_gif = nullptr;
    int m_width;
    int m_height;
    int m_frames = 0;
};

} // namespace kivro
