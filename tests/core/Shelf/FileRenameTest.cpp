#include "KivroCore/Shelf/FileRename.h"
#include "KivroCore/Support/Files.h"

#include "TestEnv.h"

#include <gtest/gtest.h>

using namespace kivro;
namespace fs = std::filesystem;

TEST(FileRename, TheTypedTextGivesANameOrNothing) {
    struct Case {
        const char* typed;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"plan.txt", "plan.txt"},
        {"  plan.txt \n", "plan.txt"},
        {"\u00A0plan.txt\u2003", "plan.txt"},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"notes.txt", std::nullopt},
        {" notes.txt ", std::nullopt},
        {"a/b.txt", std::nullopt},
        {"/", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(filerename::requestedName(c.typed, "notes.txt"), c.expected) << "[" << c.typed << "]";
}

TEST(FileRename, MovesWithoutEverReplacing) {
    const fs::path folder = test::makeTempDir("rename");
    test::writeFile(folder / "notes.txt", "notes");
    filerename::moveNoReplace(folder / "notes.txt", folder / "plan.txt");
    EXPECT_EQ(test::readFile(folder / "plan.txt"), "notes");
    EXPECT_FALSE(fs::exists(folder / "notes.txt"));

    test::writeFile(folder / "other.txt", "other");
    try {
        filerename::moveNoReplace(folder / "plan.txt", folder / "other.txt");
        FAIL() << "replaced";
    } catch (const RenameError& error) {
        EXPECT_STREQ(error.what(), "\u201Cother.txt\u201D already exists");
    }
    EXPECT_EQ(test::readFile(folder / "other.txt"), "other");
    EXPECT_EQ(test::readFile(folder / "plan.txt"), "notes");

    fs::create_directory(folder / "Folder");
    EXPECT_THROW(filerename::moveNoReplace(folder / "plan.txt", folder / "Folder"), RenameError);
    filerename::moveNoReplace(folder / "Folder", folder / "Renamed Folder");
    EXPECT_TRUE(fs::is_directory(folder / "Renamed Folder"));
}

TEST(FileRename, SystemErrorsPassThrough) {
    const fs::path folder = test::makeTempDir("errors");
    test::writeFile(folder / "a.txt", "a");
    try {
        filerename::moveNoReplace(folder / "a.txt", folder / std::string(256, 'x'));
        FAIL() << "a name over 255 bytes was taken";
    } catch (const files::FileError& error) {
        EXPECT_EQ(error.errorNumber(), ENAMETOOLONG);
        EXPECT_NE(std::string(error.what()).find("File name too long"), std::string::npos) << error.what();
    }
    try {
        filerename::moveNoReplace(folder / "gone.txt", folder / "b.txt");
        FAIL() << "a missing file was renamed";
    } catch (const files::FileError& error) {
        EXPECT_EQ(error.errorNumber(), ENOENT);
    }
}
