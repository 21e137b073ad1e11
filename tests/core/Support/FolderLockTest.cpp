#include "KivroCore/Support/FolderLock.h"

#include "ScratchDisk.h"
#include "TestEnv.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

using namespace kivro;
namespace fs = std::filesystem;

namespace {

// The outcome another process meets while this one holds `folder`, and the holder it names.
std::pair<FolderLock::Outcome, std::optional<long>> fromAnotherProcess(const fs::path& folder) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return {FolderLock::Outcome::unavailable, std::nullopt};
    const pid_t child = ::fork();
    if (child == 0) {
        FolderLock other(folder);
        const long answer[2] = {static_cast<long>(other.acquire()), other.holder().value_or(0)};
        [[maybe_unused]] const ssize_t written = ::write(pipeFds[1], answer, sizeof answer);
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    long answer[2] = {static_cast<long>(FolderLock::Outcome::unavailable), 0};
    [[maybe_unused]] const ssize_t got = ::read(pipeFds[0], answer, sizeof answer);
    ::close(pipeFds[0]);
    ::waitpid(child, nullptr, 0);
    return {static_cast<FolderLock::Outcome>(answer[0]),
            answer[1] ? std::optional<long>(answer[1]) : std::nullopt};
}

} // namespace

TEST(FolderLock, OneProcessHoldsTheFolderUntilItLetsGo) {
    const fs::path folder = test::makeTempDir("data");
    {
        FolderLock lock(folder);
        ASSERT_EQ(lock.acquire(), FolderLock::Outcome::held) << lock.error();
        EXPECT_EQ(test::readFile(folder / FolderLock::kFileName), std::to_string(::getpid()) + "\n");
        const auto [outcome, holder] = fromAnotherProcess(folder);
        EXPECT_EQ(outcome, FolderLock::Outcome::heldElsewhere);
        EXPECT_EQ(holder, ::getpid());
    }
    EXPECT_EQ(fromAnotherProcess(folder).first, FolderLock::Outcome::held) << "let go when the lock goes";
}

TEST(FolderLock, AMissingFolderCannotBeLocked) {
    FolderLock lock(test::makeTempDir("data") / "missing");
    EXPECT_EQ(lock.acquire(), FolderLock::Outcome::unavailable);
    EXPECT_NE(lock.error().find("No such file or directory"), std::string::npos) << lock.error();
    EXPECT_FALSE(lock.isHeld());
}

TEST(FolderLock, AReadOnlyFolderIsHeldAllTheSame) {
    test::ScratchDisk disk(test::makeTempDir("data") / "Kivro");
    KIVRO_NEEDS_SCRATCH_DISK(disk);
    for (const bool fileThere : {false, true}) {
        SCOPED_TRACE(fileThere ? "with a lock file" : "without a lock file");
        if (fileThere) {
            disk.setReadOnly(false);
            test::writeFile(disk.path() / FolderLock::kFileName, "");
        }
        disk.setReadOnly(true);
        FolderLock lock(disk.path());
        ASSERT_EQ(lock.acquire(), FolderLock::Outcome::held) << lock.error();
        EXPECT_EQ(fromAnotherProcess(disk.path()).first, FolderLock::Outcome::heldElsewhere);
    }
}

// A Kivro that started while its folder took no writes still holds the folder once it does: a
// second one, which can now make the lock file, is refused and told who holds it, even where the
// file names a process long gone.
TEST(FolderLock, AFolderHeldWhileReadOnlyStaysHeldOnceWritableAndNamesItsRealHolder) {
    test::ScratchDisk disk(test::makeTempDir("data") / "Kivro");
    KIVRO_NEEDS_SCRATCH_DISK(disk);
    for (const char* stale : {"", "4194303\n"}) {
        SCOPED_TRACE(*stale ? "a stale process in the lock file" : "without a lock file");
        disk.setReadOnly(false);
        fs::remove(disk.path() / FolderLock::kFileName);
        if (*stale)
            test::writeFile(disk.path() / FolderLock::kFileName, stale);
        disk.setReadOnly(true);
        FolderLock lock(disk.path());
        ASSERT_EQ(lock.acquire(), FolderLock::Outcome::held) << lock.error();
        disk.setReadOnly(false);
        const auto [outcome, holder] = fromAnotherProcess(disk.path());
        EXPECT_EQ(outcome, FolderLock::Outcome::heldElsewhere);
        EXPECT_EQ(holder, ::getpid());
        EXPECT_EQ(FolderLock::holderOf(disk.path()), ::getpid());
    }
    EXPECT_EQ(FolderLock::holderOf(disk.path()), std::nullopt) << "nobody holds it once the lock goes";
}

TEST(FolderLock, TheHolderIsReadFromTheSystemsTableOfLocks) {
    const std::string table = "1: POSIX  ADVISORY  WRITE 16241 fe:00:408225 0 EOF\n"
                              "2: FLOCK  ADVISORY  WRITE 4242 103:02:131090 0 EOF\n"
                              "2: -> FLOCK  ADVISORY  WRITE 5151 103:02:131090 0 EOF\n"
                              "3: FLOCK  ADVISORY  WRITE 77 fe:01:131090 0 EOF\n"
                              "4: FLOCK  ADVISORY  READ x fe:00:99 0 EOF\n"
                              "5: FLOCK  ADVISORY  WRITE 12 fe:00:\n";
    struct Case {
        unsigned long major, minor, inode;
        std::optional<long> holder;
    };
    for (const Case& c : {Case{0x103, 2, 131090, 4242}, Case{0xfe, 1, 131090, 77}, Case{0xfe, 0, 408225, {}},
                          Case{0xfe, 0, 99, {}}, Case{0xfe, 0, 0, {}}, Case{1, 2, 3, {}}}) {
        SCOPED_TRACE(c.inode);
        EXPECT_EQ(FolderLock::holderIn(table, c.major, c.minor, c.inode), c.holder);
    }
    EXPECT_EQ(FolderLock::holderIn("", 0, 0, 0), std::nullopt);
    EXPECT_EQ(FolderLock::holderIn("garbage\n\n: : :\n", 0, 0, 0), std::nullopt);
}
