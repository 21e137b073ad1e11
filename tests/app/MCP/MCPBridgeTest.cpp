#include "Kivro/Agents/AgentHub.h"
#include "Kivro/Agents/AgentReply.h"
#include "Kivro/App/AppParts.h"
#include "Kivro/App/MCPPlug.h"
#include "Kivro/Base/HUDModel.h"
#include "Kivro/Base/Settings.h"

#include "TestEnv.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

using namespace kivro;

namespace {
// The line the hub writes back on a connection that sent `line`.
std::string answer(AgentHub& hub, const std::string& line) {
    int fds[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    hub.receive(line, std::make_shared<AgentReply>(fds[0]));
    std::string out;
    char chunk[4096];
    ssize_t n;
    while ((n = ::read(fds[1], chunk, sizeof chunk)) > 0)
        out.append(chunk, static_cast<std::size_t>(n));
    ::close(fds[1]);
    return out;
}
} // namespace

TEST(MCPBridge, TheHubHandsMcpLinesToTheBridgeAndEachGetsOneLine) {
    Settings settings(test::testHome() / "settings.json");
    HUDModel hud;
    AgentHub hub(settings, hud, (test::testHome() / "agent.sock").string());
    AppParts parts;
    plugMCP(parts, hub);
    struct Case {
        std::string line;
        std::string reply;
    };
    const Case cases[] = {
        {"mcp\t{\"tool\":\"get_clipboard\"}", "{\"items\":[]}\n"},
        {"mcp\t{\"tool\":\"mark_todo_done\",\"id\":4}",
         "{\"error\":\"Kivro's Memory is off, so there are no to-dos.\"}\n"},
        {"mcp\t{\"tool\":\"add_reminder\"}", "{\"error\":\"That reminder didn't make sense to Kivro.\"}\n"},
        {"mcp\t{\"tool\":\"nope\"}", "{\"error\":\"Kivro doesn't know nope.\"}\n"},
        {"mcp\tnot json", "{\"error\":\"Kivro didn't understand that request.\"}\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(answer(hub, c.line), c.reply) << c.line;
}
