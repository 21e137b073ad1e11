#include "KivroCore/Agents/ForeignFile.h"

#include "KivroCore/Support/Files.h"

#include "TestEnv.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace kivro;
namespace fs = std::filesystem;

TEST(ForeignFile, KeepsTheModeAndBacksUpOnceWithTheSameMode) {
    fs::path file = test::makeTempDir() / "claude.json";
    test::writeFile(file, "original");
    fs::permissions(file, fs::perms(0600));
    ::umask(022);

    ForeignFile::write(file, "first change", ForeignFile::read(file));
    EXPECT_EQ(test::readFile(file), "first change");
    EXPECT_EQ(*files::permissions(file), 0600u);
    fs::path backup = ForeignFile::backupPath(file);
    EXPECT_EQ(backup.filename(), "claude.json.kivro-backup");
    EXPECT_EQ(test::readFile(backup), "original");
    EXPECT_EQ(*files::permissions(backup), 0600u);

    ForeignFile::write(file, "second change", ForeignFile::read(file));
    EXPECT_EQ(test::readFile(backup), "original"); // never overwritten
    EXPECT_EQ(test::readFile(file), "second change");

    fs::path shared = file.parent_path() / "settings.json";
    test::writeFile(shared, "{}");
    fs::permissions(shared, fs::perms(0644));
    ForeignFile::write(shared, "{\"a\": 1}", ForeignFile::read(shared));
    EXPECT_EQ(*files::permissions(shared), 0644u);
    EXPECT_EQ(*files::permissions(ForeignFile::backupPath(shared)), 0644u);
}

TEST(ForeignFile, ANewFileGetsItsFolderAndNoBackup) {
    fs::path file = test::makeTempDir() / ".claude" / "settings.json";
    ForeignFile::write(file, "{}\n", ForeignFile::read(file));
    EXPECT_EQ(test::readFile(file), "{}\n");
    EXPECT_EQ(*files::permissions(file), 0600u);
    EXPECT_FALSE(fs::exists(ForeignFile::backupPath(file)));
}

TEST(ForeignFile, EditsALinkedFileAtItsTargetAndKeepsTheLink) {
    fs::path dir = test::makeTempDir();
    fs::create_directories(dir / "dotfiles");
    test::writeFile(dir / "dotfiles" / "settings.json", "old");
    fs::create_directories(dir / "home");
    fs::create_symlink("../dotfiles/settings.json", dir / "home" / "settings.json");
    fs::create_symlink(dir / "home", dir / "linked-home");

    fs::path target = ForeignFile::resolved(dir / "linked-home" / "settings.json");
    EXPECT_EQ(target, fs::canonical(dir / "dotfiles" / "settings.json"));
    ForeignFile::write(target, "new", ForeignFile::read(target));
    EXPECT_TRUE(fs::is_symlink(dir / "home" / "settings.json"));
    EXPECT_EQ(test::readFile(dir / "home" / "settings.json"), "new");
    EXPECT_EQ(test::readFile(dir / "dotfiles" / "settings.json.kivro-backup"), "old");

    // A link whose file does not exist yet is followed too.
    fs::create_symlink(dir / "dotfiles" / "later.json", dir / "home" / "later.json");
    EXPECT_EQ(ForeignFile::resolved(dir / "home" / "later.json"),
              fs::canonical(dir / "dotfiles") / "later.json");
}

TEST(ForeignFile, LeavesTheTargetAloneWhenTheBackupCannotBeWritten) {
    // A name that fits the file system but leaves no room for the backup suffix.
    fs::path file = test::makeTempDir() / (std::string(250, 'm') + ".json");
    test::writeFile(file, "old");
    EXPECT_THROW(ForeignFile::write(file, "new", std::string("old")), files::FileError);
    EXPECT_EQ(test::readFile(file), "old");
}
