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
#include <QTimer>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>

namespace kivro {

class HUDModel;
class Settings;
class SystemClipboard;

// The one owner of the clipboard history: polls the clipboard twice a second, records each new
// copy (never one carrying a concealment marker), keeps image copies as PNG files and writes an
// item back when the user picks it. GUI thread; an image copy is fetched, decoded, hashed and
// stored by a worker, and copies are recorded in the order they were made, so a copy that follows
// an image waits for it. The history file is written by the store's worker, from a copy taken on the turn
// after each change (at the latest when the model goes).
class ClipboardModel final : public QObject {
    Q_OBJECT
public:
    static constexpr int kPollMilliseconds = 500;
    // How long a clipboard's owner may take to answer at all before the copy is let go.
    static constexpr double kOwnerWait = 0.3;
    static constexpr double kCopiedSeconds = 1.6;

    // A model over `clipboard`, keeping its files in `directory`; `hud` says when an item is copied.
    ClipboardModel(Settings& settings, HUDModel& hud, SystemClipboard& clipboard,
                   std::filesystem::path directory, QObject* parent = nullptr);
    ~ClipboardModel() override;

    const ClipboardHistory& history() const { return m_history; }
    // "clipboardEnabled"; on unless it holds false.
    bool enabled() const;

    // Installs the poll; does nothing the second time.
    void start();
    bool isStarted() const { return m_timer != nullptr; }
    // One tick of the poll.
    void poll();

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
    // Blocks until every copy seen so far is recorded and the newest history is on disk (at quit,
    // tests).
    void finishSaving();

    const std::filesystem::path& directory() const { return m_store.directory(); }
    // Who made the copy: the name of the app whose window holds the clipboard, else of the app
    // in front; nothing when neither is known.
    std::optional<std::string> copyingApp();
    // Replaces copyingApp (tests).
    void setSourceApp(std::function<std::optional<std::string>()> sourceApp) {
        m_sourceApp = std::move(sourceApp);
    }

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
        // Empty while an image is being read, and for an image that could not be.
        std::optional<ClipItem> item;
        bool ready = false;
        // A pick from the history is no new copy for the pet.
        bool isCopy = true;
        // The image's pixels, for its thumbnail; the file its worker stored, when it did.
        QImage decoded;
        bool stored = false;
    };

    void capture();
    void readClip();
    void readImage(const QStringList& formats, ClipItem clip);
    void imageRead(std::uint64_t serial, Pending read);
    void enqueue(ClipItem item, bool isCopy);
    void recordReady();
    void recordImage(Pending& pending);
    void record(ClipItem item);
    void discard(const std::vector<ClipItem>& items);
    void save(bool changed = true);
    void saveNow();

    Settings& m_settings;
    HUDModel& m_hud;
    SystemClipboard& m_clipboard;
    ClipboardStore m_store;
    ClipboardHistory m_history;
    std::uint64_t m_lastChange = 0;
    QTimer* m_timer = nullptr;
    QTimer m_saveSoon;
    ClipThumbnails m_thumbnails;
    std::function<std::optional<std::string>()> m_sourceApp;
    // Copies not yet recorded, oldest first; the first has serial m_firstSerial.
    std::deque<Pending> m_pending;
    std::uint64_t m_firstSerial = 0;
    // Reads image copies; stops first when the model goes, as it delivers to it.
    std::unique_ptr<SerialExecutor> m_imageReader;
};

} // namespace kivro
