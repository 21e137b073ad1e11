#pragma once

#include <QImage>
#include <QRect>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace kivro {

class ClipEncoderModule;

// One recording of a screen area into an H.264 MP4: a capture thread grabs up to 30 frames a
// second, scales them to the output size and stamps them with the monotonic clock; an encoder
// thread writes them. A frame that comes while the encoder is still busy is dropped. An
// unfinished file is removed.
class NotchCapture final {
public:
    struct Options {
        // Device pixels of the whole desktop.
        QRect region;
        QSize output{1440, 600};
        double seconds = 6;
        std::filesystem::path file;
    };
    // Empty on success, else the cause. Called once, on one of the two threads.
    using Done = std::function<void(std::optional<std::string> error)>;

    // The file is written by `encoders`' module.
    NotchCapture(Options options, ClipEncoderModule& encoders);
    // Cancels and joins both threads.
    ~NotchCapture();
    NotchCapture(const NotchCapture&) = delete;
    NotchCapture& operator=(const NotchCapture&) = delete;

    void start(Done done);
    // Ends the recording early with `reason` as its error; the file is removed.
    void cancel(const std::string& reason);
    void join();

private:
    void capture();
    void encode();
    void stop(const std::string& error);
    void threadEnded();

    Options m_options;
    ClipEncoderModule& m_encoders;
    Done m_done;
    std::thread m_captureThread;
    std::thread m_encodeThread;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::optional<std::pair<QImage, std::int64_t>> m_mailbox;
    bool m_captureEnded = false;
    bool m_stopped = false;
    std::optional<std::string> m_error;
    std::atomic<int> m_running{0};
};

} // namespace kivro
