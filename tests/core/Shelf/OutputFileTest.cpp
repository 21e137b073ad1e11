#include "KivroCore/Shelf/OutputFile.h"
#include "KivroCore/Support/Files.h"

#include "TestEnv.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <set>
#include <thread>

using namespace kivro;
namespace fs = std::filesystem;

namespace {

void touch(const fs::path& path) {
    test::writeFile(path, "x");
}

bool writable(const fs::path&) {
    return true;
}

} // namespace

TEST(OutputNames, FollowTheNumberingRule) {
    struct Case {
        const char* name;
        std::vector<const char*> existing;
        const char* source;
        std::optional<std::string> suffix;
        const char* ext;
        const char* expected;
    };
    const Case cases[] = {
        {"own format", {"photo.png"}, "photo.png", std::nullopt, "png", "photo 2.png"},
        {"next number", {"photo.png", "photo 2.png"}, "photo.png", std::nullopt, "png", "photo 3.png"},
        {"suffix", {"clip.mov"}, "clip.mov", "compressed", "mp4", "clip (compressed).mp4"},
        {"suffix taken",
         {"clip.mov", "clip (compressed).mp4"},
         "clip.mov",
         "compressed",
         "mp4",
         "clip (compressed) 2.mp4"},
        {"no extension", {"README"}, "README", std::nullopt, "zip", "README.zip"},
        {"last extension only", {"a.tar.gz"}, "a.tar.gz", std::nullopt, "zip", "a.tar.zip"},
        {"hidden file", {".bashrc"}, ".bashrc", std::nullopt, "zip", ".bashrc.zip"},
        {"folder taken by a folder", {"x.png", "x 2.png/"}, "x.png", std::nullopt, "png", "x 3.png"},
    };
    for (const Case& c : cases) {
        const fs::path folder = test::makeTempDir(c.name);
        for (const char* name : c.existing) {
            std::string n = name;
            if (n.ends_with('/'))
                fs::create_directory(folder / n.substr(0, n.size() - 1));
            else
                touch(folder / n);
        }
        const fs::path source = folder / c.source;
        OutputFile output = OutputFile::reserveFor(source, c.suffix, c.ext, "/nonexistent", writable);
        EXPECT_EQ(output.path(), folder / c.expected) << c.name;
    }
}

TEST(OutputNames, AFolderThatCannotBeWrittenSendsTheOutputToDownloads) {
    const fs::path folder = test::makeTempDir("readonly");
    const fs::path downloads = test::makeTempDir("Downloads");
    touch(downloads / "photo.png");
    auto nothingWritable = [](const fs::path&) { return false; };
    OutputFile output =
        OutputFile::reserveFor(folder / "photo.png", std::nullopt, "png", downloads, nothingWritable);
    EXPECT_EQ(output.path(), downloads / "photo 2.png") << "the naming rule applies there too";

    const fs::path missing = test::testHome() / "not-yet" / "Downloads";
    OutputFile created =
        OutputFile::reserveFor(folder / "a.txt", std::nullopt, "zip", missing, nothingWritable);
    EXPECT_EQ(created.path(), missing / "a.zip") << "a missing Downloads folder is made";
}

TEST(OutputNames, ARealReadOnlyFolderIsNotWritable) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may write anywhere";
    const fs::path folder = test::makeTempDir("locked");
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(outputs::canWrite(folder));
    EXPECT_EQ(outputs::folderFor(folder / "a.png", "/dl"), fs::path("/dl"));
    fs::permissions(folder, fs::perms::owner_all);
}

TEST(OutputFile, CommitRenamesTheTempFileOverTheReservation) {
    const fs::path folder = test::makeTempDir("commit");
    OutputFile output = OutputFile::reserve(folder, "Archive", "zip");
    EXPECT_TRUE(fs::exists(output.path())) << "the name is taken at once";
    EXPECT_EQ(output.temp().parent_path(), folder);
    EXPECT_EQ(output.temp().extension(), ".zip");
    test::writeFile(output.temp(), "content");
    EXPECT_EQ(output.commit(), folder / "Archive.zip");
    EXPECT_EQ(test::readFile(folder / "Archive.zip"), "content");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST(OutputFile, AnOutputNotCommittedLeavesNothing) {
    const fs::path folder = test::makeTempDir("failed");
    {
        OutputFile output = OutputFile::reserve(folder, "photo", "png");
        test::writeFile(output.temp(), "half");
    }
    EXPECT_TRUE(fs::is_empty(folder));
    {
        OutputFile output = OutputFile::reserve(folder, "photo", "png");
        fs::remove(output.temp());
        EXPECT_THROW(output.commit(), files::FileError);
    }
    EXPECT_TRUE(fs::is_empty(folder));
}

TEST(OutputFile, SixteenWritersAtOnceGetSixteenNames) {
    const fs::path folder = test::makeTempDir("race");
    touch(folder / "photo.png");
    std::vector<fs::path> results(16);
    std::vector<std::thread> threads;
    for (int i = 0; i < 16; ++i) {
        threads.emplace_back([&, i] {
            OutputFile output =
                OutputFile::reserveFor(folder / "photo.png", std::nullopt, "png", "/nonexistent", writable);
            test::writeFile(output.temp(), "writer " + std::to_string(i));
            results[i] = output.commit();
        });
    }
    for (auto& thread : threads)
        thread.join();
    std::set<fs::path> distinct(results.begin(), results.end());
    EXPECT_EQ(distinct.size(), 16u);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(test::readFile(results[i]), "writer " + std::to_string(i)) << "no output was replaced";
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 17);
}
