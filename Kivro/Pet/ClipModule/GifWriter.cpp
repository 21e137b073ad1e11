#include "Kivro/Pet/ClipModule/GifWriter.h"

#include "Kivro/Pet/ClipModule/Mp4Writer.h"

#include <gif_lib.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace kivro {

namespace {

std::string gifError(int code) {
    const char* text = GifErrorString(code);
    return text ? text : "GIF error " + std::to_string(code);
}

} // namespace

GifWriter::GifWriter(const std::filesystem::path& file, int width, int height)
    : m_width(width), m_height(height) {
    if (width <= 0 || height <= 0 || width > 65535 || height > 65535)
        throw ClipError("The GIF size is out of range");
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        throw ClipError("Cannot open the GIF file: " + std::string(std::strerror(errno)));
    int error = 0;
    m_gif = EGifOpenFileHandle(fd, &error);
    if (!m_gif) {
        ::close(fd);
        throw ClipError("Cannot start the GIF: " + gifError(error));
    }
    EGifSetGifVersion(m_gif, true);
    if (EGifPutScreenDesc(m_gif, width, height, 8, 0, nullptr) == GIF_ERROR)
        fail("Cannot write the GIF", m_gif->Error);
    // The application extension browsers read the loop count from; 0 loops forever.
    static const unsigned char kLoop[3] = {1, 0, 0};
    if (EGifPutExtensionLeader(m_gif, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
        EGifPutExtensionBlock(m_gif, 11, "NETSCAPE2.0") == GIF_ERROR ||
        EGifPutExtensionBlock(m_gif, 3, kLoop) == GIF_ERROR || EGifPutExtensionTrailer(m_gif) == GIF_ERROR)
        fail("Cannot write the GIF", m_gif->Error);
}

GifWriter::~GifWriter() {
    if (m_gif)
        EGifCloseFile(m_gif, nullptr);
}

void GifWriter::fail(const char* what, int code) {
    throw ClipError(std::string(what) + ": " + gifError(code));
}

void GifWriter::append(const QImage& image, int delayCentiseconds) {
    if (!m_gif)
        throw ClipError("The GIF is already finished");
    QImage frame = image.size() == QSize(m_width, m_height)
                       ? image
                       : image.scaled(m_width, m_height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    frame = frame.convertToFormat(QImage::Format_RGB32);
    const std::size_t pixels = static_cast<std::size_t>(m_width) * m_height;
    std::vector<GifByteType> red(pixels), green(pixels), blue(pixels), indices(pixels);
    for (int y = 0; y < m_height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(frame.constScanLine(y));
        for (int x = 0; x < m_width; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * m_width + x;
            red[i] = static_cast<GifByteType>(qRed(line[x]));
            green[i] = static_cast<GifByteType>(qGreen(line[x]));
            blue[i] = static_cast<GifByteType>(qBlue(line[x]));
        }
    }
    int colours = 256;
    GifColorType palette[256] = {};
    if (GifQuantizeBuffer(static_cast<unsigned>(m_width), static_cast<unsigned>(m_height), &colours,
                          red.data(), green.data(), blue.data(), indices.data(), palette) == GIF_ERROR)
        throw ClipError("Cannot reduce a frame to 256 colours");
    // A colour map's size is a power of two: pad with black.
    const int mapSize = 1 << GifBitSize(std::max(colours, 2));
    ColorMapObject* map = GifMakeMapObject(mapSize, nullptr);
    if (!map)
        throw ClipError("Out of memory for the GIF palette");
    for (int i = 0; i < mapSize; ++i)
        map->Colors[i] = i < colours ? palette[i] : GifColorType{0, 0, 0};

    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.DelayTime = delayCentiseconds;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    const auto length = EGifGCBToExtension(&control, extension);
    const bool ok =
        EGifPutExtension(m_gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) != GIF_ERROR &&
        EGifPutImageDesc(m_gif, 0, 0, m_width, m_height, false, map) != GIF_ERROR;
    GifFreeMapObject(map);
    if (!ok)
        fail("Cannot write a GIF frame", m_gif->Error);
    for (int y = 0; y < m_height; ++y)
        if (EGifPutLine(m_gif, indices.data() + static_cast<std::size_t>(y) * m_width, m_width) == GIF_ERROR)
            fail("Cannot write a GIF frame", m_gif->Error);
    ++m_frames;
}

void GifWriter::finish() {
    if (!m_gif)
        return;
    int error = 0;
    GifFileType* gif = m_gif;
    m_gif = nullptr;
    if (EGifCloseFile(gif, &error) == GIF_ERROR)
        throw ClipError("Cannot finish the GIF: " + gifError(error));
}

} // namespace kivro
