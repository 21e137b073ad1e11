// The coding agents' and AI apps' own settings files (JSON and TOML) as the editors meet them:
// whatever the file holds, an edit either is refused with its error or gives a file that reads
// back as edited, and removing our entry again leaves it unregistered; a file that held nothing
// of ours (a blank one too) comes back byte for byte, the spacing inside its empty objects and
// lists included.
#include "FuzzCheck.h"

#include "KivroCore/Agents/AgentHookConfig.h"
#include "KivroCore/Agents/AgentHookConfigMCP.h"
#include "KivroCore/Agents/JSONText.h"
#include "KivroCore/Text/Unicode.h"

#include <algorithm>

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

bool mentionsKivro(std::string_view bytes) {
    return bytes.find("kivro") != std::string_view::npos;
}

// Whether every event of the hooks object holds a list: other values are replaced by ours.
bool plainHooks(std::string_view bytes) {
    try {
        const auto root = JSONText::parse(bytes).root();
        auto at = root.firstIndexOf("hooks");
        if (!at)
            return true;
        const auto& hooks = root.items[*at].value;
        return hooks.isObject() &&
               std::ranges::all_of(hooks.items, [](const auto& e) { return e.value.isArray(); });
    } catch (const OrderedJSON::ParseError&) {
        return false;
    }
}

bool keptByteForByte(std::string_view bytes) {
    return !mentionsKivro(bytes) && !text::isBlank(bytes);
}

void hooks(std::string_view bytes) {
    if (auto installed = edited([&] { return config::installClaude(bytes, helper, true, 60, bytes); })) {
        FUZZ_CHECK(config::claudeStatus(*installed).connected);
        std::string removed = config::uninstallClaude(*installed, bytes);
        FUZZ_CHECK(!config::claudeStatus(removed).connected);
        if (keptByteForByte(bytes) && plainHooks(bytes))
            FUZZ_CHECK(removed == bytes);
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
        auto removed = config::uninstallMCP(*installed, key, bytes);
        FUZZ_CHECK(removed && !config::mcpCommand(removed, key));
        if (keptByteForByte(bytes) || text::isBlank(bytes))
            FUZZ_CHECK(*removed == bytes);
    }
}

void mcpTOML(std::string_view toml) {
    (void)config::codexMCPCommand(toml);
    auto installed = edited([&] { return config::installCodexMCP(toml, command); });
    if (!installed)
        return;
    FUZZ_CHECK(config::codexMCPCommand(*installed) == std::string(command));
    auto removed = edited([&] { return config::uninstallCodexMCP(*installed, toml); });
    FUZZ_CHECK(removed && !config::codexMCPCommand(*removed));
    if (!mentionsKivro(toml))
        FUZZ_CHECK(*removed == toml);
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
