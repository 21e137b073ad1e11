#pragma once

// One search_memory call through a fresh kivro-mcp (KIVRO_MCP_PROGRAM), as an AI app makes it: the
// text of its answer, empty when the program gave none.

#include <QByteArray>
#include <QProcess>

#include <nlohmann/json.hpp>

#include <string>

namespace kivro::test {

inline std::string searchMemory(const std::string& query) {
    QProcess mcp;
    mcp.start(KIVRO_MCP_PROGRAM, {});
    if (!mcp.waitForStarted(5000))
        return {};
    const nlohmann::json call = {{"jsonrpc", "2.0"},
                                 {"id", 2},
                                 {"method", "tools/call"},
                                 {"params", {{"name", "search_memory"}, {"arguments", {{"query", query}}}}}};
    mcp.write(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18"}})"
              "\n");
    mcp.write(QByteArray::fromStdString(call.dump() + "\n"));
    mcp.closeWriteChannel();
    mcp.waitForFinished(10000);
    for (const QByteArray& line : mcp.readAllStandardOutput().split('\n')) {
        const auto reply = nlohmann::json::parse(line.toStdString(), nullptr, false);
        if (reply.is_object() && reply.value("id", 0) == 2)
            return reply["result"]["content"][0].value("text", "");
    }
    return {};
}

} // namespace kivro::test
