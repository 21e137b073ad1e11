#pragma once

#include "KivroCore/Shelf/Shelf.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

namespace kivro {

// The quick operations on shelf files. Every action starts on the GUI thread and returns at once;
// its files are handled one after the other on a worker (run()); the outputs go on the shelf
// (finish()) or the first error is shown (fail()). Image, PDF and video actions are added here as
// further static functions built on run() and writeOutput().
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

    // How actions reach the user; the defaults put up dialogs. Tests replace them.
    struct Feedback {
        // A modal alert titled "Tuk couldn't do that" with `details`.
        std::function<void(const QString& details)> alert;
        // The rename dialog for `name`: the text typed, or nothing when cancelled.
        std::function<std::optional<QString>(const QString& name)> askName;
    };

    // One file of a batch: reads `input`, writes its output (through writeOutput) and returns
    // where it went, or nothing when the file is already as compact as the action would make it
    // and was left as it is. Runs on a worker thread; throws to stop the batch.
    using Work = std::function<std::optional<std::filesystem::path>(const std::filesystem::path& input)>;

    static void convert(const QList<QUrl>& files, ImageFormat format);
    static void compressImages(const QList<QUrl>& files);
    static void imagesToPDF(const QList<QUrl>& files);
    static void compressPDF(const QList<QUrl>& files);
    static void removeBackground(const QList<QUrl>& files);
    // Not a batch of run(): the exports run one after the other on a worker, with their progress
    // on the "Exporting…" HUD.
    static void compressVideo(const QList<QUrl>& files, VideoQuality quality);
    // Reads the text of images and PDFs (TextRecognizer::textOf) on a worker and hands it to
    // putOnClipboard. Writes no file, raises no alert; the quick tools' screen text comes here too.
    // `finished` runs on the GUI thread once the text is handed over, whatever the outcome.
    static void copyText(const QList<QUrl>& files, std::function<void()> finished = {});
    // On the GUI thread: `text` replaces the clipboard (HUD "Copied", the pet reacts), or, when
    // empty, the clipboard stays as it was (HUD "No text").
    static void putOnClipboard(const QString& text);
    static void zip(const QList<QUrl>& files);
    // Synchronous: a modal dialog, then the move.
    static void rename(const ShelfItem& item);

    // The batch runner: shows the HUD `title`, then calls `work` for each file in order on a
    // worker. The first failure stops the batch and goes to fail() (outputs written before it
    // stay on disk, off the shelf); otherwise finish() gets every output and the number of files
    // left as they were.
    static void run(const QString& title, const QList<QUrl>& files, Work work);

    // Writes one output of `source`: reserves the first free "<base>[ (<suffix>)].<ext>" (then
    // "… 2.<ext>", …) beside the source, or in Downloads when that folder cannot be written, lets
    // `fill` write a temp file beside it, then renames the temp file over the reservation. When
    // `fill` throws, both files are removed and the error passes on. Any thread.
    static std::filesystem::path
    writeOutput(const std::filesystem::path& source, const std::optional<std::string>& suffix,
                const std::string& ext, const std::function<void(const std::filesystem::path& temp)>& fill);
    // The same under a name of the caller's choosing ("Archive"), placed by `source`'s folder.
    static std::filesystem::path
    writeNamedOutput(const std::filesystem::path& source, const std::string& name, const std::string& ext,
                     const std::function<void(const std::filesystem::path& temp)>& fill);

    // On the GUI thread: the outputs go to the front of the shelf, the pet eats, HUD "Done"; when
    // `alreadyCompact` files got no output, the HUD says so.
    static void finish(const QList<QUrl>& outputs, qsizetype alreadyCompact = 0);
    // Writes the compressed form of `source` like writeOutput (suffix "compressed"), unless it comes
    // out no smaller than `source`: then nothing is written and the result is empty. Any thread.
    static std::optional<std::filesystem::path>
    writeCompressed(const std::filesystem::path& source, const std::string& ext,
                    const std::function<void(const std::filesystem::path& temp)>& fill);
    // On the GUI thread: HUD "Failed", then the alert with `message`.
    static void fail(const QString& message);

    static void setFeedback(Feedback feedback);
    // Where outputs go when the source's folder cannot be written (tests replace it).
    static void setDownloadsFolder(std::function<std::filesystem::path()> folder);
    // Whether a folder can be written (tests replace it; default: access W_OK).
    static void setWritableTest(std::function<bool(const std::filesystem::path&)> writable);

    // The local path of a file URL, bytes as they are.
    static std::filesystem::path pathOf(const QUrl& url);
};

QString toString(FileActions::ImageFormat format);
std::optional<FileActions::ImageFormat> imageFormatFromString(const QString& text);
QString toString(FileActions::VideoQuality quality);
std::optional<FileActions::VideoQuality> videoQualityFromString(const QString& text);

} // namespace kivro
