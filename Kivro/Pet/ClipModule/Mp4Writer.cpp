#include "Kivro/Pet/ClipModule/Mp4Writer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace kivro {

namespace {

std::string averror(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

void check(int code, const char* what) {
    if (code < 0)
        throw ClipError(std::string(what) + ": " + averror(code));
}

} // namespace

struct Mp4Writer::Codec {
    AVFormatContext* format = nullptr;
    AVCodecContext* context = nullptr;
    AVStream* stream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scaler = nullptr;
    bool headerWritten = false;

    ~Codec() {
        sws_freeContext(scaler);
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&context);
        if (format) {
            if (format->pb)
                avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }
};

Mp4Writer::Mp4Writer(const std::filesystem::path& file, const Options& options)
    : m_codec(std::make_unique<Codec>()) {
    // The encoder's chatter stays out of the app's log; errors come back as exceptions.
    static const bool quiet = [] {
        av_log_set_level(AV_LOG_ERROR);
        return true;
    }();
    (void)quiet;
    if (options.width <= 0 || options.height <= 0 || options.width % 2 || options.height % 2)
        throw ClipError("The video size must be even and positive");
    const AVCodec* encoder = avcodec_find_encoder_by_name("libx264");
    if (!encoder)
        encoder = avcodec_find_encoder(AV_CODEC_ID_H264);
    if (!encoder)
        throw ClipError("No H.264 encoder is available");
    Codec& c = *m_codec;
    check(avformat_alloc_output_context2(&c.format, nullptr, "mp4", file.c_str()), "Cannot make an MP4 file");
    c.stream = avformat_new_stream(c.format, nullptr);
    c.context = avcodec_alloc_context3(encoder);
    c.frame = av_frame_alloc();
    c.packet = av_packet_alloc();
    if (!c.stream || !c.context || !c.frame || !c.packet)
        throw ClipError("Out of memory for the video encoder");

    AVCodecContext* ctx = c.context;
    ctx->width = options.width;
    ctx->height = options.height;
    ctx->time_base = AVRational{1, options.timeBase};
    ctx->framerate = AVRational{options.frameRate, 1};
    ctx->pix_fmt = AV_PIX_FMT_YUV420P;
    ctx->bit_rate = options.bitRate;
    ctx->gop_size = options.frameRate * 2;
    // HD players assume BT.709 for untagged video; say it and convert with it.
    ctx->color_primaries = AVCOL_PRI_BT709;
    ctx->color_trc = AVCOL_TRC_BT709;
    ctx->colorspace = AVCOL_SPC_BT709;
    ctx->color_range = AVCOL_RANGE_MPEG;
    if (c.format->oformat->flags & AVFMT_GLOBALHEADER)
        ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* settings = nullptr;
    if (std::string(encoder->name) == "libx264")
        av_dict_set(&settings, "preset", "veryfast", 0);
    const int opened = avcodec_open2(ctx, encoder, &settings);
    av_dict_free(&settings);
    check(opened, "Cannot start the H.264 encoder");
    check(avcodec_parameters_from_context(c.stream->codecpar, ctx), "Cannot set up the video stream");
    c.stream->time_base = ctx->time_base;
    c.stream->avg_frame_rate = ctx->framerate;

    c.frame->format = ctx->pix_fmt;
    c.frame->width = ctx->width;
    c.frame->height = ctx->height;
    check(av_frame_get_buffer(c.frame, 0), "Out of memory for a video frame");

    check(avio_open(&c.format->pb, file.c_str(), AVIO_FLAG_WRITE), "Cannot open the video file");
    AVDictionary* muxer = nullptr;
    // The index at the front lets a browser start playing before it has the whole file.
    av_dict_set(&muxer, "movflags", "+faststart", 0);
    const int header = avformat_write_header(c.format, &muxer);
    av_dict_free(&muxer);
    check(header, "Cannot write the video file");
    c.headerWritten = true;
}

Mp4Writer::~Mp4Writer() = default;

void Mp4Writer::append(const QImage& image, std::int64_t pts) {
    if (m_finished)
        throw ClipError("The video is already finished");
    Codec& c = *m_codec;
    QImage source = image;
    if (source.format() != QImage::Format_ARGB32_Premultiplied && source.format() != QImage::Format_ARGB32 &&
        source.format() != QImage::Format_RGB32)
        source = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Every QImage 32-bit format holds B, G, R, A in memory on a little-endian machine.
    const AVPixelFormat sourceFormat =
        QSysInfo::ByteOrder == QSysInfo::LittleEndian ? AV_PIX_FMT_BGRA : AV_PIX_FMT_ARGB;
    c.scaler =
        sws_getCachedContext(c.scaler, source.width(), source.height(), sourceFormat, c.context->width,
                             c.context->height, AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!c.scaler)
        throw ClipError("Cannot convert the frame for the video");
    sws_setColorspaceDetails(c.scaler, sws_getCoefficients(SWS_CS_DEFAULT), 1,
                             sws_getCoefficients(SWS_CS_ITU709), 0, 0, 1 << 16, 1 << 16);
    check(av_frame_make_writable(c.frame), "Cannot reuse the video frame");
    const std::uint8_t* planes[1] = {source.constBits()};
    const int strides[1] = {static_cast<int>(source.bytesPerLine())};
    sws_scale(c.scaler, planes, strides, 0, source.height(), c.frame->data, c.frame->linesize);
    // Times must grow; a repeated stamp (a coarse clock) moves on by one unit.
    m_lastPts = std::max(pts, m_lastPts + 1);
    c.frame->pts = m_lastPts;
    check(avcodec_send_frame(c.context, c.frame), "Cannot encode a video frame");
    encode(false);
    ++m_frames;
}

void Mp4Writer::encode(bool flush) {
    Codec& c = *m_codec;
    for (;;) {
        const int got = avcodec_receive_packet(c.context, c.packet);
        if (got == AVERROR(EAGAIN) || (flush && got == AVERROR_EOF))
            return;
        check(got, "Cannot encode a video frame");
        av_packet_rescale_ts(c.packet, c.context->time_base, c.stream->time_base);
        c.packet->stream_index = c.stream->index;
        const int wrote = av_interleaved_write_frame(c.format, c.packet);
        av_packet_unref(c.packet);
        check(wrote, "Cannot write the video file");
    }
}

void Mp4Writer::finish() {
    if (m_finished)
        return;
    m_finished = true;
    Codec& c = *m_codec;
    check(avcodec_send_frame(c.context, nullptr), "Cannot finish the video");
    encode(true);
    check(av_write_trailer(c.format), "Cannot finish the video file");
    check(avio_closep(&c.format->pb), "Cannot close the video file");
}

} // namespace kivro
