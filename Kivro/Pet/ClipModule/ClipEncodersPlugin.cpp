#include "Kivro/Pet/ClipModule/ClipEncodersPlugin.h"

#include "Kivro/Pet/ClipModule/GifWriter.h"
#include "Kivro/Pet/ClipModule/Mp4Writer.h"

namespace kivro {

namespace {

template <class Writer> class Frames final : public FrameWriter {
public:
    template <class... Args> explicit Frames(Args&&... args) : m_writer(std::forward<Args>(args)...) {}
    void append(const QImage& frame, std::int64_t time) override { m_writer.append(frame, time); }
    void finish() override { m_writer.finish(); }
    std::int64_t framesWritten() const override { return m_writer.framesWritten(); }

private:
    Writer m_writer;
};

} // namespace

std::unique_ptr<FrameWriter> ClipEncodersPlugin::mp4(const std::filesystem::path& file,
                                                     const VideoOptions& options) {
    return std::make_unique<Frames<Mp4Writer>>(file, options);
}

std::unique_ptr<FrameWriter> ClipEncodersPlugin::gif(const std::filesystem::path& file, int width,
                                                     int height) {
    return std::make_unique<Frames<GifWriter>>(file, width, height);
}

} // namespace kivro
