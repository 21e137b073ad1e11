#pragma once

#include "Kivro/Pet/ClipEncoders.h"

#include <QObject>

namespace kivro {

// The root object of kivro-clip.so: Mp4Writer and GifWriter behind FrameWriter.
class ClipEncodersPlugin final : public QObject, public ClipEncoders {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID KivroClipEncoders_iid)
    Q_INTERFACES(kivro::ClipEncoders)
public:
    std::unique_ptr<FrameWriter> mp4(const std::filesystem::path& file, const VideoOptions& options) override;
    std::unique_ptr<FrameWriter> gif(const std::filesystem::path& file, int width, int height) override;
};

} // namespace kivro
