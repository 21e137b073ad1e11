#pragma once

#include "KivroCore/Shelf/Shelf.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

class QObject;
class QThreadPool;

namespace kivro {

class HUDModel;
class MediaWork;
class MediaWorkModule;
class ShelfModel;

// The quick operations on shelf files. Every action starts on the GUI thread and returns at once;
// its files are handled one after the other on a worker (run()); the outputs go on the shelf
// (finish()) or the first error is shown (fail()). Image, PDF and video actions are added here as
// further members built on run() and writeOutput(). Going, it drops the batches not yet begun and
// waits for those at work.
class FileActions final {
public:
    // The target formats of image conversion; toString() is the menu label.
    enum class ImageFormat { png, jpeg, heic };
    // The choices of video compression; toString() is the menu label.
    enum class VideoQuality { hevc1080, p720 };

    // An action's own failure; what() is the text the user reads.
    class ActionError final : public std::runtime_error {
    public:
        explicit ActionError(const std::string& message) : std::runtime_error(message) {}
    };

    // How actions reach the user; what is left empty puts up the app's dialogs.
    struct Feedback {
        // An alert titled "Tuk couldn't do that" with `details`.
        std::function<void(const QString& details)> alert;
        // The rename dialog for `name`: the text typed, or nothing when cancelled.
        std::function<std::optional<QString>(const QString& name)> askName;
    };
    // Where outputs go when the source's folder cannot be written; empty: the user's Downloads.
    using Folder = std::function<std::filesystem::path()>;
    // Whether a folder can be written; empty: access W_OK.
    using WritableTest = std::function<bool(const std::filesystem::path&)>;

    // One file of a batch: reads `input`, writes its output (through writeOutput) and returns
    // where it went, or nothing when the file is already as compact as the action would make it
    // and was left as it is. Runs on a worker thread; throws to stop the batch.
    using Work = std::function<std::optional<std::filesystem::path>(const std::filesystem::path& input)>;

    // The actions show their progress on `hud` and put their outputs on `shelf`.
    FileActions(HUDModel& hud, ShelfModel& shelf, Feedback feedback = {}, Folder downloads = {},
                WritableTest writable = {});
    ~FileActions();
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;

    void convert(const QList<QUrl>& files, ImageFormat format);
    void compressImages(const QList<QUrl>& files);
    void imagesToPDF(const QList<QUrl>& files);
    void compressPDF(const QList<QUrl>& files);
    void removeBackground(const QList<QUrl>& files);
    // Not a batch of run(): the exports run one after the other on a worker, with their progress
    // on the "Exporting…" HUD.
    void compressVideo(const QList<QUrl>& files, VideoQuality quality);
    // Reads the text of images and PDFs (TextRecognizer::textOf) on a worker and hands it to
    // putOnClipboard. Writes no file, raises no alert; the quick tools' screen text comes here too.
    // `finished` runs on the GUI thread once the text is handed over, whatever the outcome.
    void copyText(const QList<QUrl>& files, std::function<void()> finished = {});
    // On the GUI thread: `text` replaces the clipboard (HUD "Copied", the pet reacts), or, when
    // empty, the clipboard stays as it was (HUD "No text").
    void putOnClipboard(const QString& text);
    void zip(const QList<QUrl>& files);
    // Synchronous: a modal dialog, then the move.
    void rename(const ShelfItem& item);

    // The batch runner: shows the HUD `title`, then calls `work` for each file in order on a
    // worker. The first failure stops the batch and goes to fail() (outputs written before it
    // stay on disk, off the shelf); otherwise finish() gets every output and the number of files
    // left as they were.
    void run(const QString& title, const QList<QUrl>& files, Work work);

    // Writes one output of `source`: reserves the first free "<base>[ (<suffix>)].<ext>" (then
    // "… 2.<ext>", …) beside the source, or in the downloads folder when that folder cannot be
    // written, lets `fill` write a temp file beside it, then renames the temp file over the
    // reservation. When `fill` throws, both files are removed and the error passes on. Any thread.
    std::filesystem::path
    writeOutput(const std::filesystem::path& source, const std::optional<std::string>& suffix,
                const std::string& ext,
                const std::function<void(const std::filesystem::path& temp)>& fill) const;
    // The same under a name of the caller's choosing ("Archive"), placed by `source`'s folder.
    std::filesystem::path
    writeNamedOutput(const std::filesystem::path& source, const std::string& name, const std::string& ext,
                     const std::function<void(const std::filesystem::path& temp)>& fill) const;

    // On the GUI thread: the outputs go to the front of the shelf, the pet eats, HUD "Done"; when
    // `alreadyCompact` files got no output, the HUD says so.
    void finish(const QList<QUrl>& outputs, qsizetype alreadyCompact = 0);
    // Writes the compressed form of `source` like writeOutput (suffix "compressed"), unless it comes
    // out no smaller than `source`: then nothing is written and the result is empty. Any thread.
    std::optional<std::filesystem::path>
    writeCompressed(const std::filesystem::path& source, const std::string& ext,
                    const std::function<void(const std::filesystem::path& temp)>& fill) const;
    // On the GUI thread: HUD "Failed", then the alert with `message`.
    void fail(const QString& message);

    // The local path of a file URL, bytes as they are.
    static std::filesystem::path pathOf(const QUrl& url);

private:
    // `work` that moves the batch HUD's level bar on by one file each time it ends.
    Work countedFiles(const QString& title, qsizetype count, Work work);
    void batch(const QString& title, const QList<QUrl>& files, Work work);
    // Runs `call` in a later turn of the GUI thread's loop, unless the actions are gone by then.
    void onGuiThread(std::function<void()> call) const;
    // The media module's work; throws ActionError with the user's text when the module is missing.
    MediaWork& media();

    HUDModel& m_hud;
    ShelfModel& m_shelf;
    const Feedback m_feedback;
    const Folder m_downloads;
    const WritableTest m_writable;
    std::unique_ptr<QObject> m_context;
    std::unique_ptr<MediaWorkModule> m_media;
    // Batches run side by side, each handling its files one after the other; media work has its
    // own, smaller pool. Last, so that the work ends before what it uses goes.
    std::unique_ptr<QThreadPool> m_workers;
    std::unique_ptr<QThreadPool> m_mediaWorkers;
};

QString toString(FileActions::ImageFormat format);
QString toString(FileActions::VideoQuality quality);

} // namespace kivro
