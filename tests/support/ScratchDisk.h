#pragma once

#include "KivroCore/Support/SaveFailure.h"

#include <cstddef>
#include <filesystem>
#include <string>

namespace kivro::test {

// The ways a user's disk stops taking writes.
enum class Refusal { full, readOnly };
inline constexpr Refusal kRefusals[] = {Refusal::full, Refusal::readOnly};
const char* name(Refusal refusal);
// The failure a save then meets.
SaveFailure::Kind kind(Refusal refusal);

// A small disk of its own for one test: a tmpfs of `bytes` mounted on a folder (made if missing,
// its content hidden while mounted), which the test fills up or makes read-only, as a user's disk
// can be. Mounting needs the right to (root, as CI runs): without it mounted() is false and
// whyNot() says why, for GTEST_SKIP. Unmounted when the object goes.
class ScratchDisk final {
public:
    explicit ScratchDisk(std::filesystem::path where, std::size_t bytes = 1 << 20);
    ~ScratchDisk();
    ScratchDisk(const ScratchDisk&) = delete;
    ScratchDisk& operator=(const ScratchDisk&) = delete;

    bool mounted() const { return m_mounted; }
    const std::string& whyNot() const { return m_whyNot; }
    const std::filesystem::path& path() const { return m_path; }

    // Takes every free byte, so the next write of data fails with ENOSPC (new empty files can
    // still be made, as on a real full disk with inodes left).
    void fill();
    // Gives back what fill() took.
    void unfill();
    // Remounts read-only (EROFS on every change) or writable again.
    void setReadOnly(bool readOnly);
    // Fills the disk or makes it read-only; allow() undoes it.
    void refuse(Refusal refusal);
    void allow(Refusal refusal);

private:
    std::filesystem::path m_path;
    bool m_mounted = false;
    std::string m_whyNot;
};

} // namespace kivro::test

// Skips the running test when `disk` could not be mounted.
#define KIVRO_NEEDS_SCRATCH_DISK(disk)                                                                       \
    if (!(disk).mounted())                                                                                   \
    GTEST_SKIP() << (disk).whyNot()
