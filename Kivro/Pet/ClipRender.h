#pragma once

#include "Kivro/Pet/ClipFrame.h"
#include "KivroCore/Mascot/ClipStudio.h"

#include <QThreadPool>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kivro {

class ClipEncoderModule;

// Renders one promo clip off the GUI thread: worker threads draw the 180 frames while two more
// encode them into the MP4 and the GIF, so drawing and encoding overlap. A file that was not
// finished (failure or cancel) is removed; a finished one stays.
class ClipRender final {
public:
    struct Job {
        ClipStudio::Scene scene = ClipStudio::Scene::snack;
        ClipPet pet;
        ClipAssets assets;
        std::filesystem::path video;
        std::filesystem::path gif;
        // Test seam: called on the drawing thread after each frame is drawn (null: nothing).
        std::function<void(int index)> frameDrawn;
    };
    // Empty on success, else why the clip failed. Called once, on a worker thread.
    using Done = std::function<void(std::optional<std::string> error)>;

    // The files are written by `encoders`' module.
    ClipRender(Job job, ClipEncoderModule& encoders);
    // Cancels and waits for the workers.
    ~ClipRender();
    ClipRender(const ClipRender&) = delete;
    ClipRender& operator=(const ClipRender&) = delete;

    void start(Done done);
    // Stops as soon as the workers notice; the result is "Cancelled".
    void cancel();
    // Blocks until every worker has ended.
    void wait();
    // Share of the work written to the two files, 0 to 1.
    double progress() const;

private:
    void draw();
    void writeVideo();
    void writeGif();
    void stop(const std::string& error);
    void workerEnded();
    // Waits for frame `index` to be drawn; null once the render stops.
    std::optional<QImage> frame(int index);
    void consumed(int index, bool video);
    // Hands the video's frames (every one) or the GIF's (every other) to `append` as they are
    // drawn; false when the render stopped before the last.
    bool feed(bool video, const std::function<void(int index, const QImage& image)>& append);
    void complete(bool video);

    Job m_job;
    ClipEncoderModule& m_encoders;
    Done m_done;
    QThreadPool m_pool;
    int m_drawers = 1;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::optional<QImage>> m_frames;
    int m_nextToDraw = 0;
    int m_videoNext = 0;
    int m_gifNext = 0;
    bool m_stopped = false;
    std::optional<std::string> m_error;
    bool m_videoComplete = false;
    bool m_gifComplete = false;

    std::atomic<int> m_running{0};
    std::atomic<int> m_videoWritten{0};
    std::atomic<int> m_gifWritten{0};
};

} // namespace kivro
