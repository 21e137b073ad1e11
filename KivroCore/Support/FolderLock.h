#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kivro {

// Holds a folder for this process alone: an exclusive lock on the folder itself, which a folder
// takes read-only or not, and on the file "kivro.lock" in it where that can be opened (so a
// holder that locks only the file is met too; where the folder takes no lock, the file alone holds
// it), kept until the object goes (or the process ends, however it ends). The holder's process id
// is written into the file where it can be. The descriptors are never inherited by child processes.
class FolderLock final {
public:
    static constexpr const char* kFileName = "kivro.lock";

    enum class Outcome {
        // This process holds the folder now.
        held,
        // Another process holds it.
        heldElsewhere,
        // Nothing could be locked (the folder is missing, say): see error().
        unavailable,
    };

    explicit FolderLock(std::filesystem::path folder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    Outcome acquire();
    bool isHeld() const { return m_folderFd >= 0 || m_fileFd >= 0; }
    // The process that holds the folder, after acquire() found it held elsewhere: as the system
    // knows it, else as the holder wrote it into the file.
    std::optional<long> holder() const { return m_holder; }
    // Why acquire() was unavailable.
    const std::string& error() const { return m_error; }

    // The process that holds `folder` now, as the system's table of locks names it; nothing when no
    // process does. Takes no lock, so it never stands in a starting holder's way.
    static std::optional<long> holderOf(const std::filesystem::path& folder);
    // The process holding a whole-file lock on the file (device `deviceMajor`:`deviceMinor`, `inode`) in the
    // text of /proc/locks.
    static std::optional<long> holderIn(std::string_view locks, unsigned long deviceMajor,
                                        unsigned long deviceMinor, unsigned long inode);

private:
    void release();

    std::filesystem::path m_folder;
    int m_folderFd = -1;
    int m_fileFd = -1;
    std::optional<long> m_holder;
    std::string m_error;
};

} // namespace kivro
