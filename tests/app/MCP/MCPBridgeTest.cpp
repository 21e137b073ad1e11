#include "Kivro/Agents/AgentHub.h"
#include "Kivro/Agents/AgentReply.h"
#include "Kivro/App/AppParts.h"
#include "Kivro/App/MCPPlug.h"
#include "Kivro/Base/HUDModel.h"
#include "Kivro/Base/NotchStatus.h"
#include "Kivro/Base/Settings.h"

#include "Kivro/Chat/ReminderStore.h"
#include "Kivro/MCP/MCPBridge.h"
#include "KivroCore/Support/Paths.h"

#include "ScratchDisk.h"
#include "TestEnv.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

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
    NotchStatus status;
    AgentHub hub(settings, hud, status, (test::testHome() / "agent.sock").string());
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

// kivro-mcp's word of damage has the app check the file itself; it sets nothing aside on its own.
TEST(MCPBridge, DamageMetByKivroMcpHasTheAppCheckTheFile) {
    int checks = 0;
    MCPBridge::Environment env;
    env.checkMemory = [&] { ++checks; };
    EXPECT_EQ(MCPBridge::respond(R"({"tool":"memory_damaged"})", env), (nlohmann::json{{"ok", true}}));
    EXPECT_EQ(checks, 1);
}

// kivro-mcp, finding no store, asks why: the answer follows what Memory is waiting for.
TEST(MCPBridge, TheMemoryStateSaysWhetherMemoryWaitsForAccessibility) {
    MCPBridge::Environment env;
    const char* const ask = R"({"tool":"memory_state"})";
    EXPECT_EQ(MCPBridge::respond(ask, env), (nlohmann::json{{"waitsForAccessibility", false}}));
    bool waits = true;
    env.memoryWaitsForAccessibility = [&] { return waits; };
    EXPECT_EQ(MCPBridge::respond(ask, env), (nlohmann::json{{"waitsForAccessibility", true}}));
    waits = false;
    EXPECT_EQ(MCPBridge::respond(ask, env), (nlohmann::json{{"waitsForAccessibility", false}}));
}

TEST(MCPBridge, AReminderTheDiskRefusesIsAnErrorAndOneNoticeWhateverTheNumberOfCalls) {
    test::ScratchDisk disk(paths::productFolder());
    KIVRO_NEEDS_SCRATCH_DISK(disk);
    AppParts parts(test::testHome() / "settings.json");
    AgentHub hub(parts.settings(), parts.hud(), parts.notchStatus(),
                 (test::testHome() / "agent.sock").string());
    plugMCP(parts, hub);
    std::vector<QString> notices;
    QObject context;
    QObject::connect(&parts.hud(), &HUDModel::currentChanged, &context, [&] {
        if (const auto& current = parts.hud().current())
            notices.push_back(current->label.value_or(QString()));
    });
    const auto request = [](const std::string& text) {
        const Reminder reminder(Reminder::newID(), text, dates::now() + std::chrono::hours(1));
        return "mcp\t" + nlohmann::json{{"tool", "add_reminder"}, {"reminder", reminder.toJson()}}.dump();
    };
    for (const test::Refusal refusal : test::kRefusals) {
        SCOPED_TRACE(test::name(refusal));
        const bool full = refusal == test::Refusal::full;
        const std::string error =
            full ? "{\"error\":\"Kivro couldn't save the reminder: the disk is full.\"}\n"
                 : "{\"error\":\"Kivro couldn't save the reminder: the disk is read-only.\"}\n";
        const QString notice = full ? "Disk full: not saved" : "Read-only: not saved";
        notices.clear();
        disk.refuse(refusal);
        EXPECT_EQ(answer(hub, request("Call the bank")), error);
        EXPECT_EQ(answer(hub, request("Call the bank again")), error);
        EXPECT_TRUE(parts.reminders().reminders().empty());
        EXPECT_FALSE(std::filesystem::exists(disk.path() / "reminders.json"));
        EXPECT_EQ(notices, std::vector<QString>{notice}) << "one notice however many saves fail";

        disk.allow(refusal);
        EXPECT_EQ(answer(hub, request("Water the plants")), "{\"ok\":true}\n");
        ASSERT_EQ(parts.reminders().reminders().size(), 1u);
        EXPECT_TRUE(parts.reminders().cancel(parts.reminders().reminders()[0].id) == std::nullopt);
        std::filesystem::remove(disk.path() / "reminders.json");
    }
}
