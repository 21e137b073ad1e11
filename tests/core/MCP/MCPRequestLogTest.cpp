#include "KivroCore/MCP/MCPRequestLog.h"
#include "KivroCore/MCP/MCPShim.h"
#include "KivroCore/Support/Files.h"

#include "TestEnv.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <map>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kivro;
namespace fs = std::filesystem;

namespace {
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}
} // namespace

TEST(MCPRequestLog, FirstCallMakesAPrivateFolderAndFile) {
    fs::path file = test::makeTempDir() / "Kivro" / "mcp-requests.jsonl";
    ::umask(0022);
    MCPRequestLog::append("search_memory", dates::fromUnixSeconds(1789391107.9), file); // 13:05:07.9 UTC
    EXPECT_EQ(*files::permissions(file), 0600u);
    EXPECT_EQ(*files::permissions(file.parent_path()), 0700u);
    EXPECT_EQ(test::readFile(file), "{\"at\":\"2026-09-14T13:05:07Z\",\"tool\":\"search_memory\"}\n");
    EXPECT_EQ(MCPRequestLog::count(file), 1u);
    EXPECT_EQ(MCPRequestLog::lastRequest(file), dates::fromUnixSeconds(1789391107));
}

TEST(MCPRequestLog, TrimsToTheNewestHalfMegabyteAtALineStart) {
    fs::path file = test::makeTempDir() / "mcp-requests.jsonl";
    std::string filler;
    while (filler.size() < 1'000'000)
        filler +=
            "{\"at\":\"2026-01-01T00:00:00Z\",\"tool\":\"get_day_" + std::to_string(filler.size()) + "\"}\n";
    test::writeFile(file, filler);
    MCPRequestLog::append("who_is", dates::fromUnixSeconds(1789390507), file);
    std::string text = test::readFile(file);
    EXPECT_LE(text.size(), 500'000u);
    EXPECT_EQ(text.front(), '{');
    EXPECT_TRUE(text.ends_with("\"tool\":\"who_is\"}\n"));
    for (const std::string& line : lines(text))
        EXPECT_TRUE(nlohmann::json::accept(line)) << line;
    EXPECT_EQ(*files::permissions(file), 0600u);
}

TEST(MCPRequestLog, CountsNewlinesAndReadsOnlyTheLastLine) {
    fs::path dir = test::makeTempDir();
    EXPECT_EQ(MCPRequestLog::count(dir / "missing"), 0u);
    EXPECT_EQ(MCPRequestLog::lastRequest(dir / "missing"), std::nullopt);
    test::writeFile(
        dir / "log",
        "{\"at\":\"2026-09-14T13:05:07Z\",\"tool\":\"a\"}\n{\"at\":\"2026-09-14T13:06:07Z\"}\n\n\n");
    EXPECT_EQ(MCPRequestLog::count(dir / "log"), 4u);
    EXPECT_EQ(MCPRequestLog::lastRequest(dir / "log"), dates::fromUnixSeconds(1789391167));
    test::writeFile(dir / "damaged", "{\"at\":\"2026-09-14T13:05:07Z\",\"tool\":\"a\"}\n{\"at\":12}");
    EXPECT_EQ(MCPRequestLog::count(dir / "damaged"), 1u);
    EXPECT_EQ(MCPRequestLog::lastRequest(dir / "damaged"), std::nullopt);
}

TEST(MCPRequestLog, ConcurrentCommandsNeverLoseEachOthersLines) {
    fs::path file = test::makeTempDir() / "mcp-requests.jsonl";
    // Start close to the trim size so that several trims happen while others append.
    std::string filler;
    while (filler.size() < 990'000)
        filler += "{\"at\":\"2026-01-01T00:00:00Z\",\"tool\":\"old\"}\n";
    test::writeFile(file, filler);
    constexpr int writers = 6;
    constexpr int perWriter = 400;
    std::vector<pid_t> children;
    for (int w = 0; w < writers; ++w) {
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            for (int i = 0; i < perWriter; ++i)
                MCPRequestLog::append("writer" + std::to_string(w) + "_" + std::to_string(i) +
                                          std::string(200, 'p'),
                                      dates::fromUnixSeconds(1789390507), file);
            ::_exit(0);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // Every writer's lines that survived the trims are complete and in order, and the newest of each
    // writer is there: nothing written after the last trim went into a replaced file.
    std::string text = test::readFile(file);
    std::map<int, int> lastSeen;
    for (const std::string& line : lines(text)) {
        auto entry = nlohmann::json::parse(line, nullptr, false);
        ASSERT_TRUE(entry.is_object()) << line.substr(0, 80);
        std::string tool = entry["tool"];
        if (!tool.starts_with("writer"))
            continue;
        int w = std::stoi(tool.substr(6, tool.find('_') - 6));
        int i = std::stoi(tool.substr(tool.find('_') + 1));
        if (lastSeen.contains(w)) {
            EXPECT_EQ(i, lastSeen[w] + 1) << "writer " << w << " lost a line";
        }
        lastSeen[w] = i;
    }
    for (int w = 0; w < writers; ++w)
        EXPECT_EQ(lastSeen[w], perWriter - 1) << "writer " << w;
}

TEST(MCPShim, WritesAPosixScriptForTheProgramBesideTheApp) {
    std::string script = MCPShim::script("/opt/Kivro/bin/Kivro");
    EXPECT_TRUE(script.starts_with("#!/bin/sh\n"));
    EXPECT_NE(script.find("\nMCP='/opt/Kivro/bin/kivro-mcp'\n"), std::string::npos);
    EXPECT_TRUE(script.ends_with("exec \"$MCP\" \"$@\"\n"));
    EXPECT_EQ(script.find("mdfind"), std::string::npos);
    EXPECT_NE(MCPShim::script("/home/o'neil/Kivro").find("MCP='/home/o'\\''neil/kivro-mcp'\n"),
              std::string::npos);
}

TEST(MCPShim, RunsTheProgramWithItsArgumentsOrFailsPlainly) {
    fs::path dir = test::makeTempDir("it's here");
    fs::path program = dir / "kivro-mcp";
    test::writeFile(program, "#!/bin/sh\necho \"ran with $# args: $1|$2\"\n");
    ::chmod(program.c_str(), 0755);
    fs::path launcher = dir / "launcher";
    test::writeFile(launcher, MCPShim::script(dir / "Kivro"));
    ::chmod(launcher.c_str(), 0755);
    auto run = [](const std::string& command) {
        std::string output;
        FILE* pipe = ::popen(command.c_str(), "r");
        char buffer[256];
        while (pipe && std::fgets(buffer, sizeof buffer, pipe))
            output += buffer;
        int status = pipe ? ::pclose(pipe) : -1;
        return std::make_pair(WEXITSTATUS(status), output);
    };
    std::string quoted = "'" + launcher.string() + "'";
    quoted.replace(quoted.find("it's"), 4, "it'\\''s");
    auto [ok, out] = run(quoted + " 'a b' c 2>&1");
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(out, "ran with 2 args: a b|c\n");
    fs::remove(program);
    auto [failed, message] = run(quoted + " 2>&1");
    EXPECT_EQ(failed, 1);
    EXPECT_TRUE(message.starts_with("kivro-mcp: Kivro isn't installed. Get it at ")) << message;
}
