#include "KivroCore/Support/SearchPath.h"

#include "TestEnv.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

using namespace kivro;
namespace fs = std::filesystem;

namespace {

void makeFile(const fs::path& path, mode_t mode) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "#!/bin/sh\n";
    ::chmod(path.c_str(), mode);
}

} // namespace

TEST(SearchPathTest, FindsTheFirstExecutableFileInTheAbsoluteFolders) {
    const fs::path root = test::makeTempDir("search-path");
    makeFile(root / "plain" / "tool", 0644);          // not executable
    fs::create_directories(root / "folder" / "tool"); // a folder of that name
    makeFile(root / "first" / "tool", 0755);
    makeFile(root / "second" / "tool", 0755);
    const std::string plain = (root / "plain").string(), folder = (root / "folder").string(),
                      first = (root / "first").string(), second = (root / "second").string();

    struct Case {
        std::string program;
        std::string list;
        std::optional<std::string> found;
    };
    const Case cases[] = {
        {"tool", plain + ":" + folder + ":" + first + ":" + second, first + "/tool"},
        {"tool", second + ":" + first, second + "/tool"},
        {"tool", first + "/", first + "/tool"},
        {"tool", "::relative:.:" + first, first + "/tool"},
        {"tool", plain + ":" + folder, std::nullopt},
        {"tool", "", std::nullopt},
        {"missing", first, std::nullopt},
        {"", first, std::nullopt},
        {"first/tool", root.string(), std::nullopt}, // a name, never a path
    };
    for (const Case& c : cases)
        EXPECT_EQ(searchPath::find(c.program, c.list), c.found) << c.program << " in " << c.list;

    EXPECT_EQ(searchPath::folders("/a::b:/c/:./d:"), (std::vector<std::string>{"/a", "/c/"}));
}
