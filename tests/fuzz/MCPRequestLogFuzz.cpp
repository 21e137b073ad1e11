// Feeds arbitrary bytes as "mcp-requests.jsonl" to the log's readers, then appends a line as the
// MCP command does. The readers never fail; the count is the file's newlines; the append adds one
// line, and after a file that ends a line the last request is the appended one.
#include "FuzzCheck.h"

#include "KivroCore/MCP/MCPRequestLog.h"
#include "KivroCore/Support/Files.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kivro;
    const std::string_view bytes = fuzz::text(data, size);
    const std::filesystem::path file = fuzz::scratchFolder() / "mcp-requests.jsonl";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    const std::size_t lines = MCPRequestLog::count(file);
    FUZZ_CHECK(lines == static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n')));
    MCPRequestLog::lastRequest(file);

    const TimePoint at = dates::fromUnixSeconds(1'789'390'800);
    MCPRequestLog::append("search_memory", at, file);
    if (bytes.size() < 500'000) {
        FUZZ_CHECK(MCPRequestLog::count(file) == lines + 1);
        if (bytes.empty() || bytes.back() == '\n')
            FUZZ_CHECK(MCPRequestLog::lastRequest(file) == at);
    }
    return 0;
}
