#include "Kivro/Pet/ClipRender.h"

#include "Kivro/Pet/ClipEncoders.h"

#include <QLoggingCategory>

#include <algorithm>

namespace kivro {

namespace fs = std::filesystem;

namespace {

// Frames drawn ahead of the slower writer; bounds memory at a few 4.6 MB images.
constexpr int kAhead = 8;

void removeQuietly(const fs::path& file) {
    std::error_code ec;
    fs::remove(file, ec);
}

} // namespace

ClipRender::ClipRender(Job job, ClipEncoderModule& encoders)
    : m_job(std::move(job)), m_encoders(encoders), m_frames(ClipStudio::kFrameCount) {
    // Two drawers keep the video encoder fed on a machine with cores to spare.
    m_drawers = QThread::idealThreadCount() >= 4 ? 2 : 1;
    m_pool.setMaxThreadCount(m_drawers + 2);
    m_pool.setExpiryTimeout(-1);
}

ClipRender::~ClipRender() {
    cancel();
    wait();
}

void ClipRender::start(Done done) {
    m_done = std::move(done);
    m_running = m_drawers + 2;
    for (int i = 0; i < m_drawers; ++i)
        m_pool.start([this] { draw(); });
    m_pool.start([this] { writeVideo(); });
    m_pool.start([this] { writeGif(); });
}

void ClipRender::cancel() {
    stop("Cancelled");
}

void ClipRender::wait() {
    m_pool.waitForDone();
}

double ClipRender::progress() const {
    const double done = m_videoWritten.load() + 2.0 * m_gifWritten.load();
    return std::clamp(done / (2.0 * ClipStudio::kFrameCount), 0.0, 1.0);
}

void ClipRender::stop(const std::string& error) {
    std::lock_guard lock(m_mutex);
    if (!m_stopped) {
        m_stopped = true;
        m_error = error;
    }
    m_changed.notify_all();
}

void ClipRender::draw() {
    QImage image;
    for (;;) {
        int index = 0;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [&] {
                return m_stopped || m_nextToDraw >= ClipStudio::kFrameCount ||
                       m_nextToDraw < std::min(m_videoNext, m_gifNext) + kAhead;
            });
            if (m_stopped || m_nextToDraw >= ClipStudio::kFrameCount)
                break;
            index = m_nextToDraw++;
        }
        const double t = static_cast<double>(index) / ClipStudio::kFramesPerSecond;
        ClipFrame(m_job.scene, t, m_job.pet, m_job.assets).renderInto(image);
        if (m_job.frameDrawn)
            m_job.frameDrawn(index);
        {
            std::lock_guard lock(m_mutex);
            m_frames[static_cast<std::size_t>(index)] = image;
            m_changed.notify_all();
        }
        // The stored copy keeps the pixels; the next frame draws into fresh memory.
        image = QImage();
    }
    workerEnded();
}

std::optional<QImage> ClipRender::frame(int index) {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_stopped || m_frames[static_cast<std::size_t>(index)].has_value(); });
    if (m_stopped)
        return std::nullopt;
    return m_frames[static_cast<std::size_t>(index)];
}

void ClipRender::consumed(int index, bool video) {
    std::lock_guard lock(m_mutex);
    if (video)
        m_videoNext = index + 1;
    else
        m_gifNext = std::min(index + 2, ClipStudio::kFrameCount);
    // A frame both writers are past is freed.
    const int past = std::min(m_videoNext, m_gifNext);
    for (int i = std::max(0, past - kAhead - 2); i < past; ++i)
        m_frames[static_cast<std::size_t>(i)].reset();
    m_changed.notify_all();
}

bool ClipRender::feed(bool video, const std::function<void(int index, const QImage& image)>& append) {
    for (int i = 0; i < ClipStudio::kFrameCount; i += video ? 1 : 2) {
        const auto image = frame(i);
        if (!image)
            break;
        append(i, *image);
        ++(video ? m_videoWritten : m_gifWritten);
        consumed(i, video);
    }
    std::lock_guard lock(m_mutex);
    return !m_stopped;
}

void ClipRender::complete(bool video) {
    std::lock_guard lock(m_mutex);
    (video ? m_videoComplete : m_gifComplete) = true;
}

void ClipRender::writeVideo() {
    try {
        const auto writer = m_encoders.encoders().mp4(
            m_job.video, {ClipStudio::kVideoSide, ClipStudio::kVideoSide, ClipStudio::kFramesPerSecond,
                          ClipStudio::kFramesPerSecond, ClipStudio::kVideoBitRate});
        if (feed(true, [&](int index, const QImage& image) { writer->append(image, index); })) {
            writer->finish();
            complete(true);
        }
    } catch (const std::exception& e) {
        stop(e.what());
    }
    workerEnded();
}

void ClipRender::writeGif() {
    try {
        const auto writer = m_encoders.encoders().gif(m_job.gif, ClipStudio::kGifSide, ClipStudio::kGifSide);
        if (feed(false, [&](int index, const QImage& image) {
                writer->append(image, ClipStudio::gifDelayCentiseconds(index / 2));
            })) {
            writer->finish();
            complete(false);
        }
    } catch (const std::exception& e) {
        stop(e.what());
    }
    workerEnded();
}

void ClipRender::workerEnded() {
    if (--m_running != 0)
        return;
    std::optional<std::string> error;
    {
        std::lock_guard lock(m_mutex);
        if (!m_videoComplete)
            removeQuietly(m_job.video);
        if (!m_gifComplete)
            removeQuietly(m_job.gif);
        if (!m_videoComplete || !m_gifComplete)
            error = m_error.value_or("The clip was not finished");
        m_frames.assign(m_frames.size(), std::nullopt);
    }
    if (m_done)
        m_done(error);
}

} // namespace kivro
