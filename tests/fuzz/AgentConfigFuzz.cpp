// The coding agents' and AI apps' own settings files (JSON and TOML) as the editors meet them:
// whatever the file holds, an edit either is refused with its error or gives a file that reads
// back as edited, and removing our entry again leaves it unregistered.
#include "FuzzCheck.h"

#include "KivroCore/Agents/AgentHookConfig.h"
#include "KivroCore/Agents/AgentHookConfigMCP.h"

namespace {

using namespace kivro;
namespace config = kivro::AgentHookConfig;

constexpr std::string_view helper = "/home/o'neil/.local/share/Kivro/kivro-agent";
constexpr std::string_view command = "/opt/Kivro \"beta\"\\bin/kivro-mcp";

template <class Edit> std::optional<std::string> edited(Edit edit) {
    try {
        return edit();
    } catch (const OrderedJSON::ParseError&) {
    } catch (const config::ConfigError&) {
    } catch (const config::MCPConfigError&) {
    }
    return std::nullopt;
}

void hooks(std::string_view bytes) {
    if (auto installed = edited([&] { return config::installClaude(bytes, helper, true, 60); })) {
        FUZZ_CHECK(config::claudeStatus(*installed).connected);
        FUZZ_CHECK(!config::claudeStatus(config::uninstallClaude(*installed)).connected);
    }
    if (auto installed = edited([&] { return config::installCodex(bytes, helper, false, 60); })) {
        FUZZ_CHECK(config::codexStatus(*installed).connected);
        FUZZ_CHECK(!config::codexStatus(config::uninstallCodex(*installed)).connected);
    }
    if (auto installed = edited([&] { return config::installGrok(bytes, helper); })) {
        FUZZ_CHECK(config::grokStatus(*installed).connected);
        FUZZ_CHECK(!config::grokStatus(config::uninstallGrok(*installed)).connected);
    }
    (void)config::openCodeStatus(bytes);
}

void mcpJSON(std::string_view bytes) {
    for (auto style :
         {config::MCPEntryStyle::plain, config::MCPEntryStyle::typed, config::MCPEntryStyle::zed}) {
        std::string_view key = style == config::MCPEntryStyle::zed ? "context_servers" : "mcpServers";
        auto entry = config::mcpEntry(style, command);
        auto installed = edited([&] { return config::installMCP(bytes, key, entry); });
        if (!installed)
            continue;
        FUZZ_CHECK(config::mcpCommand(*installed, key) == std::string(command));
        auto removed = config::uninstallMCP(*installed, key);
        FUZZ_CHECK(!config::mcpCommand(removed, key));
    }
}

void mcpTOML(std::string_view toml) {
    (void)config::codexMCPCommand(toml);
    auto installed = edited([&] { return config::installCodexMCP(toml, command); });
    if (!installed)
        return;
    FUZZ_CHECK(config::codexMCPCommand(*installed) == std::string(command));
    auto removed = config::uninstallCodexMCP(*installed);
    FUZZ_CHECK(!config::codexMCPCommand(removed));
    if (config::hasLegacyCodexNotify(toml))
        FUZZ_CHECK(!config::hasLegacyCodexNotify(config::removeLegacyCodexNotify(toml)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    auto bytes = fuzz::text(data, size);
    hooks(bytes);
    mcpJSON(bytes);
    mcpTOML(bytes);
    return 0;
}
