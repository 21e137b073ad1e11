#include "KivroCore/Support/Files.h"
#include "KivroCore/Support/Paths.h"

#include "TestEnv.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>

#include <sys/stat.h>

using namespace kivro;
namespace fs = std::filesystem;

TEST(AtomicWrite, ReplacesContentWithExactModeAndLeavesNoTempFiles) {
    fs::path dir = test::makeTempDir();
    fs::path file = dir / "notes.json";
    const mode_t savedUmask = ::umask(0077);
    files::atomicWrite(file, "first", 0644);
    EXPECT_EQ(*files::permissions(file), 0644u); // the umask does not narrow the asked mode
    files::atomicWrite(file, "second", 0600);
    EXPECT_EQ(test::readFile(file), "second");
    EXPECT_EQ(*files::permissions(file), 0600u);
    ::umask(savedUmask);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST(AtomicWrite, FailsCleanlyWhenTheFolderIsMissing) {
    fs::path dir = test::makeTempDir();
    EXPECT_THROW(files::atomicWrite(dir / "missing" / "x", "data"), files::FileError);
}

TEST(CreateDirectories, GivesNewFoldersTheModeAndKeepsExistingOnes) {
    fs::path dir = test::makeTempDir();
    fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    files::createDirectories(dir / "a" / "b", 0700);
    EXPECT_EQ(*files::permissions(dir / "a"), 0700u);
    EXPECT_EQ(*files::permissions(dir / "a" / "b"), 0700u);
    EXPECT_EQ(*files::permissions(dir), 0750u);
    files::createDirectories(dir / "a" / "b", 0755); // already there: untouched
    EXPECT_EQ(*files::permissions(dir / "a" / "b"), 0700u);
}

TEST(CreateExclusive, CreatesOnlyOnce) {
    fs::path file = test::makeTempDir() / "x.mp4";
    EXPECT_TRUE(files::createExclusive(file, 0644));
    EXPECT_FALSE(files::createExclusive(file, 0644));
    EXPECT_THROW(files::createExclusive(file.parent_path() / "no" / "x", 0644), files::FileError);
}

TEST(Paths, FollowTheXdgVariables) {
    fs::path home = test::testHome();
    EXPECT_EQ(paths::productFolder(), home / ".local/share/Kivro");
    EXPECT_EQ(paths::configFolder(), home / ".config/Kivro");
    EXPECT_EQ(paths::downloadsFolder(), home / "Downloads");
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(paths::productFolder(), home / ".local/share/Kivro");
    ::setenv("XDG_DATA_HOME", "relative/path", 1); // relative XDG paths are ignored
    EXPECT_EQ(paths::productFolder(), home / ".local/share/Kivro");
}

TEST(Paths, ReadsTheDownloadFolderFromUserDirs) {
    fs::path home = test::testHome();
    test::writeFile(home / ".config/user-dirs.dirs",
                    "# comment\nXDG_DOWNLOAD_DIR=\"$HOME/Téléchargements\"\n");
    EXPECT_EQ(paths::downloadsFolder(), home / "Téléchargements");
    test::writeFile(home / ".config/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"/data/dl\"\n");
    EXPECT_EQ(paths::downloadsFolder(), fs::path("/data/dl"));
}

TEST(ReadRegularFile, ReadsUpToTheLimitAndRefusesAnythingElse) {
    fs::path dir = test::makeTempDir();
    test::writeFile(dir / "exact", std::string(100, 'x'));
    EXPECT_EQ(files::readRegularFile(dir / "exact", 100), std::string(100, 'x'));
    test::writeFile(dir / "empty", "");
    EXPECT_EQ(files::readRegularFile(dir / "empty", 100), "");

    test::writeFile(dir / "big", std::string(100'001, 'x'));
    try {
        files::readRegularFile(dir / "big", 65536);
        ADD_FAILURE() << "a file over the limit was read";
    } catch (const files::FileError& e) {
        EXPECT_EQ(e.errorNumber(), EFBIG);
    }
    EXPECT_THROW(files::readRegularFile(dir / "missing", 100), files::FileError);
    EXPECT_THROW(files::readRegularFile(dir, 100), files::FileError);
}

TEST(ReadRegularFile, AFifoFailsAtOnceInsteadOfBlocking) {
    fs::path fifo = test::makeTempDir() / "pipe.tukskin";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    try {
        files::readRegularFile(fifo, 65536);
        ADD_FAILURE() << "a FIFO was read";
    } catch (const files::FileError& e) {
        EXPECT_EQ(e.errorNumber(), EINVAL);
        EXPECT_NE(std::string(e.what()).find("not a regular file"), std::string::npos);
    }
}
