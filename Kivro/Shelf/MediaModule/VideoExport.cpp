#include "Kivro/Shelf/MediaModule/VideoExport.h"

#include <QFile>
#include <QLoggingCategory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <cmath>
#include <cstring>
#include <memory>

namespace kivro {

Q_LOGGING_CATEGORY(lcVideo, "com.nelu.kivro.fileactions")

namespace {

struct InputDeleter {
    void operator()(AVFormatContext* p) const { avformat_close_input(&p); }
};
struct OutputDeleter {
    void operator()(AVFormatContext* p) const {
        if (p && p->pb)
            avio_closep(&p->pb);
        avformat_free_context(p);
    }
};
struct CodecDeleter {
    void operator()(AVCodecContext* p) const { avcodec_free_context(&p); }
};
struct FrameDeleter {
    void operator()(AVFrame* p) const { av_frame_free(&p); }
};
struct PacketDeleter {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct SwsDeleter {
    void operator()(SwsContext* p) const { sws_freeContext(p); }
};
struct SwrDeleter {
    void operator()(SwrContext* p) const { swr_free(&p); }
};
struct FifoDeleter {
    void operator()(AVAudioFifo* p) const { av_audio_fifo_free(p); }
};

using CodecPtr = std::unique_ptr<AVCodecContext, CodecDeleter>;
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;

QString averror(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

struct Unsupported {};
struct WriteFailed {
    int code;
};

CodecPtr openDecoder(const AVStream* stream) {
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec)
        return nullptr;
    CodecPtr context(avcodec_alloc_context3(codec));
    if (!context || avcodec_parameters_to_context(context.get(), stream->codecpar) < 0)
        return nullptr;
    context->thread_count = 0;
    context->pkt_timebase = stream->time_base;
    if (avcodec_open2(context.get(), codec, nullptr) < 0)
        return nullptr;
    return context;
}

// One export: the input, the output and the state of the video and the optional audio track.
class Job {
public:
    Job(VideoExport::Preset preset, VideoExport::Progress progress)
        : m_preset(preset), m_progress(std::move(progress)) {}

    void openInput(const QString& source) {
        AVFormatContext* input = nullptr;
        if (avformat_open_input(&input, QFile::encodeName(source).constData(), nullptr, nullptr) < 0)
            throw Unsupported{};
        m_input.reset(input);
        if (avformat_find_stream_info(m_input.get(), nullptr) < 0)
            throw Unsupported{};
        m_videoIndex = av_find_best_stream(m_input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (m_videoIndex < 0)
            throw Unsupported{};
        m_videoIn = m_input->streams[m_videoIndex];
        m_videoDecoder = openDecoder(m_videoIn);
        if (!m_videoDecoder || m_videoDecoder->width <= 0 || m_videoDecoder->height <= 0)
            throw Unsupported{};
        const int audio =
            av_find_best_stream(m_input.get(), AVMEDIA_TYPE_AUDIO, -1, m_videoIndex, nullptr, 0);
        if (audio >= 0) {
            m_audioDecoder = openDecoder(m_input->streams[audio]);
            // A sound track that cannot be decoded is left out rather than failing the video.
            if (m_audioDecoder && m_audioDecoder->sample_rate > 0 &&
                m_audioDecoder->ch_layout.nb_channels > 0) {
                m_audioIndex = audio;
                m_audioIn = m_input->streams[audio];
            } else {
                m_audioDecoder.reset();
            }
        }
        m_duration = m_input->duration > 0 ? double(m_input->duration) / AV_TIME_BASE : 0.0;
        if (m_input->start_time != AV_NOPTS_VALUE)
            m_startSeconds = double(m_input->start_time) / AV_TIME_BASE;
    }

    void openOutput(const QString& output) {
        AVFormatContext* out = nullptr;
        // The muxer reopens the file by this name to move the index to the front.
        const QByteArray name = QFile::encodeName(output);
        if (avformat_alloc_output_context2(&out, nullptr, "mp4", name.constData()) < 0 || !out)
            throw WriteFailed{AVERROR(ENOMEM)};
        m_output.reset(out);
        openVideoEncoder();
        if (m_audioDecoder)
            openAudioEncoder();
        const int opened = avio_open(&m_output->pb, name.constData(), AVIO_FLAG_WRITE);
        if (opened < 0)
            throw WriteFailed{opened};
        AVDictionary* options = nullptr;
        av_dict_set(&options, "movflags", "+faststart", 0);
        const int header = avformat_write_header(m_output.get(), &options);
        av_dict_free(&options);
        if (header < 0)
            throw WriteFailed{header};
    }

    void transcode() {
        PacketPtr packet(av_packet_alloc());
        for (;;) {
            const int read = av_read_frame(m_input.get(), packet.get());
            if (read < 0)
                break;
            if (packet->stream_index == m_videoIndex)
                decodeVideo(packet.get());
            else if (packet->stream_index == m_audioIndex)
                decodeAudio(packet.get());
            av_packet_unref(packet.get());
        }
        decodeVideo(nullptr);
        encodeVideo(nullptr);
        if (m_audioDecoder) {
            decodeAudio(nullptr);
            drainResampler();
            flushFifo(true);
            encodeAudio(nullptr);
        }
        if (m_videoFrames == 0)
            throw Unsupported{};
        const int trailer = av_write_trailer(m_output.get());
        if (trailer < 0)
            throw WriteFailed{trailer};
        if (m_progress)
            m_progress(1.0);
    }

private:
    void openVideoEncoder() {
        const bool hevc = m_preset == VideoExport::Preset::hevc1080;
        const AVCodec* codec = avcodec_find_encoder_by_name(hevc ? "libx265" : "libx264");
        if (!codec)
            throw Unsupported{};
        m_videoEncoder.reset(avcodec_alloc_context3(codec));
        const QSize size = VideoExport::outputSize({m_videoDecoder->width, m_videoDecoder->height}, m_preset);
        AVCodecContext* enc = m_videoEncoder.get();
        enc->width = size.width();
        enc->height = size.height();
        enc->pix_fmt = AV_PIX_FMT_YUV420P;
        enc->sample_aspect_ratio = m_videoDecoder->sample_aspect_ratio;
        enc->time_base = m_videoIn->time_base;
        enc->framerate = av_guess_frame_rate(m_input.get(), m_videoIn, nullptr);
        enc->color_range = m_videoDecoder->color_range;
        enc->color_primaries = m_videoDecoder->color_primaries;
        enc->color_trc = m_videoDecoder->color_trc;
        enc->colorspace = m_videoDecoder->colorspace;
        enc->thread_count = 0;
        if (m_output->oformat->flags & AVFMT_GLOBALHEADER)
            enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        AVDictionary* options = nullptr;
        if (hevc) {
            av_dict_set(&options, "preset", "fast", 0);
            av_dict_set(&options, "crf", "28", 0);
            av_dict_set(&options, "x265-params", "log-level=error", 0);
        } else {
            av_dict_set(&options, "preset", "medium", 0);
            av_dict_set(&options, "crf", "23", 0);
        }
        const int opened = avcodec_open2(enc, codec, &options);
        av_dict_free(&options);
        if (opened < 0)
            throw Unsupported{};

        m_videoOut = avformat_new_stream(m_output.get(), nullptr);
        if (!m_videoOut || avcodec_parameters_from_context(m_videoOut->codecpar, enc) < 0)
            throw WriteFailed{AVERROR(ENOMEM)};
        m_videoOut->time_base = enc->time_base;
        m_videoOut->avg_frame_rate = enc->framerate;
        if (hevc)
            m_videoOut->codecpar->codec_tag = MKTAG('h', 'v', 'c', '1');
        // The rotation of a phone video is a display matrix beside the pictures, not in them.
        size_t matrixSize = 0;
        if (const uint8_t* matrix =
                av_stream_get_side_data(m_videoIn, AV_PKT_DATA_DISPLAYMATRIX, &matrixSize)) {
            if (uint8_t* copy = av_stream_new_side_data(m_videoOut, AV_PKT_DATA_DISPLAYMATRIX, matrixSize))
                std::memcpy(copy, matrix, matrixSize);
        }
        m_videoStart = m_startSeconds > 0 ? std::llround(m_startSeconds / av_q2d(m_videoIn->time_base)) : 0;
        m_scaled.reset(av_frame_alloc());
    }

    void openAudioEncoder() {
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
        if (!codec)
            throw Unsupported{};
        m_audioEncoder.reset(avcodec_alloc_context3(codec));
        AVCodecContext* enc = m_audioEncoder.get();
        enc->sample_fmt = AV_SAMPLE_FMT_FLTP;
        enc->sample_rate = m_audioDecoder->sample_rate;
        if (codec->supported_samplerates) {
            bool supported = false;
            for (const int* rate = codec->supported_samplerates; *rate; ++rate)
                supported |= *rate == enc->sample_rate;
            if (!supported)
                enc->sample_rate = 48000;
        }
        av_channel_layout_default(&enc->ch_layout, std::min(2, m_audioDecoder->ch_layout.nb_channels));
        enc->bit_rate = enc->ch_layout.nb_channels > 1 ? 128000 : 64000;
        enc->time_base = AVRational{1, enc->sample_rate};
        if (m_output->oformat->flags & AVFMT_GLOBALHEADER)
            enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (avcodec_open2(enc, codec, nullptr) < 0)
            throw Unsupported{};
        m_audioOut = avformat_new_stream(m_output.get(), nullptr);
        if (!m_audioOut || avcodec_parameters_from_context(m_audioOut->codecpar, enc) < 0)
            throw WriteFailed{AVERROR(ENOMEM)};
        m_audioOut->time_base = enc->time_base;

        SwrContext* resampler = nullptr;
        if (swr_alloc_set_opts2(&resampler, &enc->ch_layout, enc->sample_fmt, enc->sample_rate,
                                &m_audioDecoder->ch_layout, m_audioDecoder->sample_fmt,
                                m_audioDecoder->sample_rate, 0, nullptr) < 0 ||
            swr_init(resampler) < 0) {
            swr_free(&resampler);
            throw Unsupported{};
        }
        m_resampler.reset(resampler);
        m_fifo.reset(av_audio_fifo_alloc(enc->sample_fmt, enc->ch_layout.nb_channels, 1));
        if (!m_fifo)
            throw WriteFailed{AVERROR(ENOMEM)};
    }

    // A damaged packet is skipped, as a player would.
    void decodeVideo(const AVPacket* packet) {
        if (avcodec_send_packet(m_videoDecoder.get(), packet) < 0 && packet)
            return;
        FramePtr frame(av_frame_alloc());
        for (;;) {
            const int got = avcodec_receive_frame(m_videoDecoder.get(), frame.get());
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
                return;
            if (got < 0)
                return;
            encodeVideo(scale(frame.get()));
            av_frame_unref(frame.get());
        }
    }

    AVFrame* scale(AVFrame* frame) {
        AVCodecContext* enc = m_videoEncoder.get();
        m_scaler.reset(sws_getCachedContext(m_scaler.release(), frame->width, frame->height,
                                            AVPixelFormat(frame->format), enc->width, enc->height,
                                            enc->pix_fmt, SWS_BICUBIC, nullptr, nullptr, nullptr));
        if (!m_scaler)
            throw Unsupported{};
        av_frame_unref(m_scaled.get());
        m_scaled->format = enc->pix_fmt;
        m_scaled->width = enc->width;
        m_scaled->height = enc->height;
        if (av_frame_get_buffer(m_scaled.get(), 0) < 0)
            throw WriteFailed{AVERROR(ENOMEM)};
        sws_scale(m_scaler.get(), frame->data, frame->linesize, 0, frame->height, m_scaled->data,
                  m_scaled->linesize);
        int64_t pts = frame->best_effort_timestamp;
        if (pts == AV_NOPTS_VALUE)
            pts = m_lastVideoPts == AV_NOPTS_VALUE ? 0 : m_lastVideoPts + 1;
        pts -= m_videoStart;
        // The encoder needs rising times; a damaged file may repeat or reorder them.
        if (m_lastVideoPts != AV_NOPTS_VALUE && pts <= m_lastVideoPts)
            pts = m_lastVideoPts + 1;
        m_lastVideoPts = pts;
        m_scaled->pts = pts;
        return m_scaled.get();
    }

    void encodeVideo(const AVFrame* frame) {
        if (frame) {
            ++m_videoFrames;
            if (m_progress && m_duration > 0)
                m_progress(std::clamp(double(frame->pts) * av_q2d(m_videoEncoder->time_base) / m_duration,
                                      0.0, 1.0));
        }
        encode(m_videoEncoder.get(), m_videoOut, frame);
    }

    void decodeAudio(const AVPacket* packet) {
        if (avcodec_send_packet(m_audioDecoder.get(), packet) < 0 && packet)
            return;
        FramePtr frame(av_frame_alloc());
        for (;;) {
            const int got = avcodec_receive_frame(m_audioDecoder.get(), frame.get());
            if (got < 0)
                return;
            if (m_nextAudioPts == AV_NOPTS_VALUE) {
                const int64_t pts = frame->best_effort_timestamp;
                const double seconds =
                    pts == AV_NOPTS_VALUE ? 0.0 : pts * av_q2d(m_audioIn->time_base) - m_startSeconds;
                m_nextAudioPts = std::max<int64_t>(0, std::llround(seconds * m_audioEncoder->sample_rate));
            }
            resample(const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
            av_frame_unref(frame.get());
        }
    }

    void resample(const uint8_t** input, int samples) {
        const int room = swr_get_out_samples(m_resampler.get(), samples);
        if (room <= 0)
            return;
        uint8_t** buffer = nullptr;
        if (av_samples_alloc_array_and_samples(&buffer, nullptr, m_audioEncoder->ch_layout.nb_channels, room,
                                               m_audioEncoder->sample_fmt, 0) < 0)
            throw WriteFailed{AVERROR(ENOMEM)};
        const int converted = swr_convert(m_resampler.get(), buffer, room, input, samples);
        if (converted > 0)
            av_audio_fifo_write(m_fifo.get(), reinterpret_cast<void**>(buffer), converted);
        av_freep(&buffer[0]);
        av_freep(&buffer);
        flushFifo(false);
    }

    void drainResampler() { resample(nullptr, 0); }

    void flushFifo(bool all) {
        const int frameSize = m_audioEncoder->frame_size > 0 ? m_audioEncoder->frame_size : 1024;
        while (av_audio_fifo_size(m_fifo.get()) >= frameSize ||
               (all && av_audio_fifo_size(m_fifo.get()) > 0)) {
            const int samples = std::min(frameSize, av_audio_fifo_size(m_fifo.get()));
            FramePtr frame(av_frame_alloc());
            frame->nb_samples = samples;
            frame->format = m_audioEncoder->sample_fmt;
            frame->sample_rate = m_audioEncoder->sample_rate;
            av_channel_layout_copy(&frame->ch_layout, &m_audioEncoder->ch_layout);
            if (av_frame_get_buffer(frame.get(), 0) < 0)
                throw WriteFailed{AVERROR(ENOMEM)};
            av_audio_fifo_read(m_fifo.get(), reinterpret_cast<void**>(frame->data), samples);
            frame->pts = m_nextAudioPts == AV_NOPTS_VALUE ? 0 : m_nextAudioPts;
            m_nextAudioPts = frame->pts + samples;
            encodeAudio(frame.get());
        }
    }

    void encodeAudio(const AVFrame* frame) { encode(m_audioEncoder.get(), m_audioOut, frame); }

    void encode(AVCodecContext* encoder, AVStream* stream, const AVFrame* frame) {
        const int sent = avcodec_send_frame(encoder, frame);
        if (sent < 0 && sent != AVERROR_EOF)
            throw WriteFailed{sent};
        PacketPtr packet(av_packet_alloc());
        for (;;) {
            const int got = avcodec_receive_packet(encoder, packet.get());
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
                return;
            if (got < 0)
                throw WriteFailed{got};
            av_packet_rescale_ts(packet.get(), encoder->time_base, stream->time_base);
            packet->stream_index = stream->index;
            const int written = av_interleaved_write_frame(m_output.get(), packet.get());
            if (written < 0)
                throw WriteFailed{written};
        }
    }

    VideoExport::Preset m_preset;
    VideoExport::Progress m_progress;
    std::unique_ptr<AVFormatContext, InputDeleter> m_input;
    std::unique_ptr<AVFormatContext, OutputDeleter> m_output;
    int m_videoIndex = -1;
    int m_audioIndex = -1;
    AVStream* m_videoIn = nullptr;
    AVStream* m_audioIn = nullptr;
    AVStream* m_videoOut = nullptr;
    AVStream* m_audioOut = nullptr;
    CodecPtr m_videoDecoder, m_videoEncoder, m_audioDecoder, m_audioEncoder;
    std::unique_ptr<SwsContext, SwsDeleter> m_scaler;
    std::unique_ptr<SwrContext, SwrDeleter> m_resampler;
    std::unique_ptr<AVAudioFifo, FifoDeleter> m_fifo;
    FramePtr m_scaled;
    double m_duration = 0;
    double m_startSeconds = 0;
    int64_t m_videoStart = 0;
    int64_t m_lastVideoPts = AV_NOPTS_VALUE;
    int64_t m_nextAudioPts = AV_NOPTS_VALUE;
    long m_videoFrames = 0;
};

} // namespace

QSize VideoExport::outputSize(QSize coded, Preset preset) {
    const QSize landscape = preset == Preset::hevc1080 ? QSize(1920, 1080) : QSize(1280, 720);
    const QSize box = coded.width() >= coded.height() ? landscape : landscape.transposed();
    QSize size = coded;
    if (coded.width() > box.width() || coded.height() > box.height()) {
        const double scale =
            std::min(double(box.width()) / coded.width(), double(box.height()) / coded.height());
        size = QSize(int(std::lround(coded.width() * scale)), int(std::lround(coded.height() * scale)));
    }
    return QSize(std::max(2, size.width() & ~1), std::max(2, size.height() & ~1));
}

std::expected<void, QString> VideoExport::run(const QString& source, const QString& output, Preset preset,
                                              const QString& presetLabel, const Progress& progress) {
    av_log_set_level(AV_LOG_ERROR);
    Job job(preset, progress);
    try {
        job.openInput(source);
        job.openOutput(output);
        job.transcode();
    } catch (const Unsupported&) {
        return std::unexpected(QStringLiteral("This video can't be exported at ") + presetLabel);
    } catch (const WriteFailed& failure) {
        qCWarning(lcVideo) << "Exporting" << source << "failed:" << averror(failure.code);
        return std::unexpected(QStringLiteral("Couldn't export the video"));
    }
    return {};
}

} // namespace kivro
