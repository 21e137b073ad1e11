#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace kivro {

// Holds a folder for this process alone: an exclusive lock on the file "kivro.lock" in it, kept
// until the object goes (or the process ends, however it ends). The holder's process id is written
// into the file for the next one to name. In a folder where the file cannot be made (read-only),
// the folder itself is locked instead. The descriptor is never inherited by child processes.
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
    bool isHeld() const { return m_fd >= 0; }
    // The process id the holder wrote, after acquire() found the folder held elsewhere.
    std::optional<long> holder() const { return m_holder; }
    // Why acquire() was unavailable.
    const std::string& error() const { return m_error; }

private:
    std::filesystem::path m_folder;
    int m_fd = -1;
    std::optional<long> m_holder;
    std::string m_error;
};

} // namespace kivro
