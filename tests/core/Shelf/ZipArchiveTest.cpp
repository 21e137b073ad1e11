#include "KivroCore/Shelf/ZipArchive.h"

#include "TestEnv.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

using namespace kivro;
namespace fs = std::filesystem;

namespace {

// The output of a command run on `archive` (no shell quoting needed: temp paths have no quotes).
std::string run(const std::string& command, const fs::path& archive) {
    const std::string line = command + " '" + archive.string() + "' 2>&1";
    FILE* pipe = ::popen(line.c_str(), "r");
    std::string out;
    char buffer[4096];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        out.append(buffer, n);
    ::pclose(pipe);
    return out;
}

std::vector<std::string> listing(const fs::path& archive) {
    std::istringstream lines(run("unzip -Z1", archive));
    std::vector<std::string> names;
    for (std::string line; std::getline(lines, line);)
        names.push_back(line);
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(ZipArchive, OneFolderStaysTheTopEntry) {
    const fs::path root = test::makeTempDir("one");
    fs::create_directories(root / "Photos" / "trip");
    test::writeFile(root / "Photos" / "a.jpg", "a");
    test::writeFile(root / "Photos" / "trip" / "b.jpg", "b");
    const fs::path out = root / "Photos.zip";
    ziparchive::write(std::vector<fs::path>{root / "Photos"}, out);
    EXPECT_EQ(listing(out),
              (std::vector<std::string>{"Photos/", "Photos/a.jpg", "Photos/trip/", "Photos/trip/b.jpg"}));
}

TEST(ZipArchive, FilesOfTheFirstFolderAreBareOthersAbsolute) {
    const fs::path root = test::makeTempDir("several");
    const fs::path other = test::makeTempDir("elsewhere");
    test::writeFile(root / "a.txt", "a");
    test::writeFile(root / "-b.txt", "b");
    test::writeFile(other / "c.txt", "c");
    const fs::path out = root / "Archive.zip";
    ziparchive::write(std::vector<fs::path>{root / "a.txt", root / "-b.txt", other / "c.txt"}, out);
    const std::string absolute = (other / "c.txt").string().substr(1);
    std::vector<std::string> expected{"-b.txt", "a.txt", absolute};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listing(out), expected);
    EXPECT_EQ(run("unzip -p", out.string() + "' 'a.txt"), "a");
}

TEST(ZipArchive, LinksAreStoredAsLinksAndSpecialFilesLeftOut) {
    const fs::path root = test::makeTempDir("special");
    fs::create_directories(root / "Box");
    test::writeFile(root / "Box" / "real.txt", "real");
    fs::create_symlink("real.txt", root / "Box" / "link.txt");
    fs::create_symlink("/nowhere/at/all", root / "Box" / "dangling");
    ASSERT_EQ(::mkfifo((root / "Box" / "pipe").c_str(), 0600), 0);
    const fs::path out = root / "Box.zip";
    ziparchive::write(std::vector<fs::path>{root / "Box"}, out);
    EXPECT_EQ(listing(out),
              (std::vector<std::string>{"Box/", "Box/dangling", "Box/link.txt", "Box/real.txt"}))
        << "the FIFO is skipped (reading it would hang)";
    const std::string info = run("zipinfo", out);
    EXPECT_NE(info.find("lrwxrwxrwx"), std::string::npos) << info;
    const fs::path unpacked = root / "unpacked";
    fs::create_directories(unpacked);
    run("cd '" + unpacked.string() + "' && unzip -q", out);
    EXPECT_TRUE(fs::is_symlink(unpacked / "Box" / "link.txt"));
    EXPECT_EQ(fs::read_symlink(unpacked / "Box" / "link.txt"), "real.txt");
    EXPECT_EQ(test::readFile(unpacked / "Box" / "real.txt"), "real");
}

TEST(ZipArchive, NamesThatAreNotUtf8AndEmptyArchivesWork) {
    const fs::path root = test::makeTempDir("odd");
    test::writeFile(root / "bad\xFF name\n.txt", "x");
    const fs::path out = root / "odd.zip";
    ziparchive::write(std::vector<fs::path>{root / "bad\xFF name\n.txt"}, out);
    EXPECT_EQ(listing(out).size(), 1u);

    ASSERT_EQ(::mkfifo((root / "only-pipe").c_str(), 0600), 0);
    const fs::path empty = root / "empty.zip";
    ziparchive::write(std::vector<fs::path>{root / "only-pipe"}, empty);
    EXPECT_NE(run("unzip -l", empty).find("zipfile is empty"), std::string::npos) << run("unzip -l", empty);
}

TEST(ZipArchive, AMissingItemFailsWithZipFailed) {
    const fs::path root = test::makeTempDir("missing");
    try {
        ziparchive::write(std::vector<fs::path>{root / "gone.txt"}, root / "gone.zip");
        FAIL() << "no error";
    } catch (const ZipError& error) {
        EXPECT_STREQ(error.what(), "zip failed");
    }
}
