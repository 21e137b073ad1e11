#pragma once

#include "Kivro/Clipboard/ClipThumbnails.h"
#include "KivroCore/Clipboard/ClipboardHistory.h"
#include "KivroCore/Clipboard/ClipboardStore.h"
#include "KivroCore/Mascot/MascotSignal.h"
#include "KivroCore/Support/SerialExecutor.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <tuple>
#include <vector>

namespace kivro {

class ClipboardCopy;
class HUDModel;
class Settings;
class SystemClipboard;

// The one owner of the clipboard history: records each copy the desktop announces (never one
// carrying a concealment marker), keeps image copies as PNG files and writes an item back when the
// user picks it. GUI thread; a copy is read on a worker (a busy owner is waited for there), an
// image's file and thumbnail made on another, and copies are recorded in the order they were made,
// so a copy that follows an image waits for it. Each change goes to the store's journal on its
// worker; a copy is listed once its line is written, so what was listed survives a crash.
class ClipboardModel final : public QObject {
    Q_OBJECT
public:
    static constexpr double kCopiedSeconds = 1.6;
    // How long saving at quit waits for a copy whose owner is still to hand it over.
    static constexpr double kQuitWait = 2.0;

    // A model over `clipboard`, keeping its files in `directory`; `hud` says when an item is copied.
    ClipboardModel(Settings& settings, HUDModel& hud, SystemClipboard& clipboard,
                   std::filesystem::path directory, QObject* parent = nullptr);
    ~ClipboardModel() override;

    const ClipboardHistory& history() const { return m_history; }
    // "clipboardEnabled"; on unless it holds false.
    bool enabled() const;

    // Follows the clipboard's copies from now on; does nothing the second time.
    void start();
    bool isStarted() const { return m_started; }

    void copy(const ClipItem& item);
    void togglePin(const ClipItem& item);
    void remove(const ClipItem& item);
    void clearUnpinned();
    // The small square picture a row shows of an image item, when it is at hand; else a null
    // image, and `thumbnailReady` follows once it is made. Never decodes on the GUI thread.
    QImage thumbnail(const ClipItem& item);
    // The whole image of an image item; a null image when its file is missing or unreadable.
    QImage image(const ClipItem& item) const;
    // Blocks until the thumbnails asked for so far are made and delivered (tests, benchmarks).
    void waitForThumbnails() { m_thumbnails.waitForWork(); }
    // Blocks until every copy seen so far is recorded (tests, benchmarks, quit).
    void finishCapturing();
    // Blocks until every copy seen so far is recorded (one whose owner has not answered within
    // kQuitWait is let go) and the newest history is on disk (at quit, tests).
    void finishSaving();

    const std::filesystem::path& directory() const { return m_store.directory(); }

signals:
    void historyChanged();
    // The history file could not be written, or was written again after that.
    void saveFailed(const kivro::SaveFailure& failure);
    void saved();
    // The thumbnail of the image file `imageName` is now at hand.
    void thumbnailReady(const QString& imageName);
    // For the pet; connected where the pet lives.
    void petSignal(const kivro::MascotSignal& signal);

private:
    // A copy seen on the clipboard, in the order of copying, until it is recorded.
    struct Pending {
        // Empty while the copy is being read, and for one that is not recorded.
        std::optional<ClipItem> item;
        bool ready = false;
        // A pick from the history is no new copy for the pet.
        bool isCopy = true;
        // An image's picture at a reduced size, for its thumbnail; whether its file is stored.
        QImage decoded;
        bool stored = false;
    };
    // Copied bytes as recognised again before anything else is made of them: their length and a
    // 64-bit hash, a fraction of the cost of a digest.
    using BytesKey = std::pair<qsizetype, std::size_t>;
    // What the reader made of a copy: the item, and for a new image its bytes still to be stored.
    struct Read {
        std::optional<ClipItem> item;
        QByteArray png;
        QImage decoded;
        std::optional<BytesKey> bytesKey;
    };

    // On the reader's thread.
    std::optional<ClipItem> itemOf(const ClipboardCopy& copy, Read& out);
    void copied(std::shared_ptr<ClipboardCopy> copy);
    void read(std::uint64_t serial, Read read);
    void ready(std::uint64_t serial, Pending pending);
    void enqueue(ClipItem item, bool isCopy);
    void recordReady();
    void recordImage(Pending& pending);
    void record(ClipItem item, bool isCopy);
    void journal(ClipboardChange change);
    void discard(const std::vector<ClipItem>& items);
    void changed(bool changed = true);
    bool busy() const;

    Settings& m_settings;
    HUDModel& m_hud;
    SystemClipboard& m_clipboard;
    ClipboardStore m_store;
    ClipboardHistory m_history;
    bool m_started = false;
    // A change the journal could not take: the next change saves the whole history.
    bool m_saveWhole = false;
    // Copies on their way to the journal, to be listed once it holds them.
    int m_journaling = 0;
    ClipThumbnails m_thumbnails;
    // Copies not yet recorded, oldest first; the first has serial m_firstSerial.
    std::deque<Pending> m_pending;
    std::uint64_t m_firstSerial = 0;
    // The digests of the images in the history by the bytes they were copied as (this run's),
    // asked by the reader.
    std::mutex m_knownMutex;
    std::map<BytesKey, std::string> m_knownBytes;
    // The copies being read, to be let go at quit.
    std::vector<std::weak_ptr<ClipboardCopy>> m_reading;
    // Read copies, then store new images; both stop first when the model goes, as they deliver to it.
    std::unique_ptr<SerialExecutor> m_reader;
    std::unique_ptr<SerialExecutor> m_imageWriter;
};

} // namespace kivro
