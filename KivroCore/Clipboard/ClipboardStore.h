#pragma once

#include "KivroCore/Clipboard/ClipboardHistory.h"
#include "KivroCore/Support/SaveFailure.h"
#include "KivroCore/Support/SerialExecutor.h"

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace kivro {

// The clipboard folder: "history.json" and one PNG per image item, all the user's alone (folder
// 0700, files 0600). Each change is added as a line to the journal "history.journal" beside the
// file, so a copy costs the disk its own bytes however long the history; once the journal outgrows
// the file, the two are merged into the file. Reading the history replays the journal over the
// file. Every write is done by one worker thread, so the GUI thread never encodes or writes; a
// burst of whole saves writes only the last.
class ClipboardStore final {
public:
    static constexpr std::string_view kHistoryFile = "history.json";
    static constexpr std::string_view kJournalFile = "history.journal";
    // The journal is merged into the file once it holds more than the file and at least this.
    static constexpr std::size_t kMinJournalBytes = 256 * 1024;
    // History files larger than this are not read (and are kept aside).
    static constexpr std::size_t kMaxHistoryBytes = 256 * 1024 * 1024;

    // The "Clipboard" folder in the product folder `productFolder`.
    static std::filesystem::path directoryIn(const std::filesystem::path& productFolder);

    explicit ClipboardStore(std::filesystem::path directory);
    // Finishes the pending save.
    ~ClipboardStore();
    ClipboardStore(const ClipboardStore&) = delete;
    ClipboardStore& operator=(const ClipboardStore&) = delete;

    const std::filesystem::path& directory() const { return m_directory; }

    // Makes the folder (0700), narrows wider modes of the folder and its files, and reads the
    // history. A file that is no history at all is moved aside to "history.json.unreadable" (earlier
    // such copies move on to ".unreadable.1" and up) before anything can overwrite it, and an empty
    // history (limit 200) is returned, as when there is no file. A file with some items that cannot
    // be read gives the others, and a copy of it is kept aside the same way.
    ClipboardHistory load();
    // Removes what a run cut short left in `directory`: temp files of the history and image files
    // that neither the history nor a copy of it kept aside names. No image is removed while a
    // history file there cannot be read. Only before a store works on the folder. How many.
    static std::size_t removeLeftovers(const std::filesystem::path& directory);
    // Queues `history` for writing whole, in place of the file and its journal; returns at once.
    void save(ClipboardHistory history);
    // Queues `change` for the journal; returns at once. `done` is called on the writer's thread once
    // it is written, or could not be (then the next whole save carries it).
    void append(ClipboardChange change, std::function<void()> done = {});
    // Told, on the writer's thread, how each write of the history went: nothing when it was saved,
    // else why not. Set before the first save().
    void setOnWritten(std::function<void(std::optional<SaveFailure>)> written) {
        m_onWritten = std::move(written);
    }
    // Blocks until every queued save is on disk.
    void flush();

    // Writes an image file created exclusively (0600); an existing file is left as it is. False
    // when the name is not an image name or the write fails. From any thread, as are imagePath and
    // deleteImage.
    bool writeImage(std::string_view name, std::string_view png);
    // The file of an image name; nothing for a name that is not a UUID and ".png".
    std::optional<std::filesystem::path> imagePath(std::string_view name) const;
    void deleteImage(std::string_view name);

private:
    void writeNewest();
    void writeChange(const ClipboardChange& change);
    // The file with its journal replayed, read from disk; nothing when the file cannot be read.
    std::optional<ClipboardHistory> readBoth(bool damagedAside);
    void merge();
    void told(std::optional<SaveFailure> failure);

    std::filesystem::path m_directory;
    std::mutex m_mutex;
    std::optional<ClipboardHistory> m_pending;
    bool m_posted = false;
    std::function<void(std::optional<SaveFailure>)> m_onWritten;
    // The writer's own: the sizes on disk, and whether a change could not be written (the journal
    // then waits for a whole save).
    std::size_t m_fileBytes = 0;
    std::size_t m_journalBytes = 0;
    bool m_journalBehind = false;
    SerialExecutor m_writer;
};

} // namespace kivro
