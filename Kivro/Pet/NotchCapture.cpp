#include "Kivro/Pet/NotchCapture.h"

#include "Kivro/Pet/ClipEncoders.h"
#include "Kivro/Platform/ScreenCapture.h"

#include <chrono>

namespace kivro {

namespace {

using Steady = std::chrono::steady_clock;
constexpr auto kFrameInterval = std::chrono::microseconds(1'000'000 / 30);
// Frames are stamped in milliseconds.
constexpr int kTimeBase = 1000;

} // namespace

NotchCapture::NotchCapture(Options options, ClipEncoderModule& encoders)
    : m_options(std::move(options)), m_encoders(encoders) {}

NotchCapture::~NotchCapture() {
    cancel("Cancelled");
    join();
}

void NotchCapture::start(Done done) {
    m_done = std::move(done);
    m_running = 2;
    m_encodeThread = std::thread([this] { encode(); });
    m_captureThread = std::thread([this] { capture(); });
}

void NotchCapture::cancel(const std::string& reason) {
    stop(reason);
}

void NotchCapture::join() {
    if (m_captureThread.joinable())
        m_captureThread.join();
    if (m_encodeThread.joinable())
        m_encodeThread.join();
}

void NotchCapture::stop(const std::string& error) {
    std::lock_guard lock(m_mutex);
    if (!m_stopped) {
        m_stopped = true;
        m_error = error;
    }
    m_changed.notify_all();
}

void NotchCapture::capture() {
    try {
        auto grabber = Platform::screenCapture().open(m_options.region);
        const auto began = Steady::now();
        const auto end = began + std::chrono::duration_cast<Steady::duration>(
                                     std::chrono::duration<double>(m_options.seconds));
        auto next = began;
        for (;;) {
            {
                std::unique_lock lock(m_mutex);
                // Waiting on the condition lets a cancel cut the frame interval short.
                m_changed.wait_until(lock, next, [&] { return m_stopped; });
                if (m_stopped)
                    break;
            }
            const auto now = Steady::now();
            if (now >= end)
                break;
            next = std::max(next + kFrameInterval, now);
            QImage frame = grabber->grab();
            if (frame.size() != m_options.output)
                frame = frame.scaled(m_options.output, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            const auto stamp = std::chrono::duration_cast<std::chrono::milliseconds>(now - began).count();
            std::lock_guard lock(m_mutex);
            // The encoder still has the last frame: this one is dropped, the clock goes on.
            if (!m_mailbox) {
                m_mailbox.emplace(std::move(frame), stamp);
                m_changed.notify_all();
            }
        }
    } catch (const std::exception& e) {
        stop(e.what());
    }
    {
        std::lock_guard lock(m_mutex);
        m_captureEnded = true;
        m_changed.notify_all();
    }
    threadEnded();
}

void NotchCapture::encode() {
    bool complete = false;
    try {
        const auto writer = m_encoders.encoders().mp4(
            m_options.file, {m_options.output.width(), m_options.output.height(), kTimeBase, 30, 8'000'000});
        for (;;) {
            std::pair<QImage, std::int64_t> frame;
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [&] { return m_stopped || m_mailbox || m_captureEnded; });
                if (m_stopped)
                    break;
                if (!m_mailbox)
                    break; // the capture ended and every frame is written
                frame = std::move(*m_mailbox);
                m_mailbox.reset();
            }
            writer->append(frame.first, frame.second);
        }
        bool stopped = false;
        {
            std::lock_guard lock(m_mutex);
            stopped = m_stopped;
        }
        if (!stopped) {
            if (writer->framesWritten() == 0)
                throw ClipError("No frame of the screen could be captured");
            writer->finish();
            complete = true;
        }
    } catch (const std::exception& e) {
        stop(e.what());
    }
    if (!complete) {
        std::error_code ec;
        std::filesystem::remove(m_options.file, ec);
    }
    threadEnded();
}

void NotchCapture::threadEnded() {
    if (--m_running != 0)
        return;
    std::optional<std::string> error;
    {
        std::lock_guard lock(m_mutex);
        error = m_error;
    }
    if (m_done)
        m_done(error);
}

} // namespace kivro
