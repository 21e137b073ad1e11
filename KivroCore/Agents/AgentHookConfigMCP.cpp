#include "KivroCore/Agents/AgentHookConfigMCP.h"

#include "KivroCore/Agents/JSONSettingsFile.h"
#include "KivroCore/Text/AsciiText.h"
#include "KivroCore/Text/Regex.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

namespace kivro::AgentHookConfig {

namespace {

JSONSettingsFile parseMCP(std::optional<std::string_view> bytes) {
    JSONSettingsFile file;
    try {
        file = JSONSettingsFile::read(bytes);
    } catch (const OrderedJSON::ParseError& e) {
        throw MCPConfigError(e.kind() == OrderedJSON::ParseError::Kind::jsonc
                                 ? MCPConfigError::Kind::jsonc
                                 : MCPConfigError::Kind::invalidJSON);
    }
    if (!file.root.isObject())
        throw MCPConfigError(MCPConfigError::Kind::notJSONObject);
    return file;
}

OrderedJSON::Members container(const OrderedJSON& root, std::string_view key) {
    const OrderedJSON* value = root[key];
    if (!value)
        return {};
    if (!value->isObject())
        throw MCPConfigError(MCPConfigError::Kind::notJSONObject);
    return *value->members();
}

std::string entryCommand(const OrderedJSON& entry) {
    const OrderedJSON* cmd = entry["command"];
    if (!cmd)
        return {};
    if (auto text = cmd->stringValue())
        return *text;
    if (const OrderedJSON* path = (*cmd)["path"]) {
        if (auto text = path->stringValue())
            return *text;
    }
    return {};
}

bool carriesMarker(const OrderedJSON& entry) {
    return entryCommand(entry).find(mcpMarker) != std::string::npos;
}

// Comments and trailing commas out, strings untouched: enough of JSON5 for the settings files
// people annotate, so a registration there is still seen.
std::string withoutJSONCExtras(std::string_view text) {
    std::string noComments;
    noComments.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '"') {
            std::size_t start = i++;
            while (i < text.size() && text[i] != '"')
                i += text[i] == '\\' ? 2 : 1;
            noComments.append(text.substr(start, std::min(i, text.size() - 1) - start + 1));
            continue;
        }
        if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            while (i < text.size() && text[i] != '\n')
                ++i;
            noComments += '\n';
            continue;
        }
        if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            std::size_t end = text.find("*/", i + 2);
            i = end == std::string_view::npos ? text.size() : end + 1;
            noComments += ' ';
            continue;
        }
        noComments += c;
    }
    std::string out;
    out.reserve(noComments.size());
    for (std::size_t i = 0; i < noComments.size(); ++i) {
        char c = noComments[i];
        if (c == '"') {
            std::size_t start = i++;
            while (i < noComments.size() && noComments[i] != '"')
                i += noComments[i] == '\\' ? 2 : 1;
            out.append(noComments, start, std::min(i, noComments.size() - 1) - start + 1);
            continue;
        }
        if (c == ',') {
            std::size_t next = noComments.find_first_not_of(" \t\r\n", i + 1);
            if (next != std::string::npos && (noComments[next] == '}' || noComments[next] == ']'))
                continue;
        }
        out += c;
    }
    return out;
}

struct TOMLBlock {
    std::optional<std::string> header;
    std::vector<std::string> lines;
};

std::vector<TOMLBlock> tomlBlocks(std::string_view text) {
    static const text::Regex header{std::string(tomlHeader)};
    std::vector<TOMLBlock> blocks(1);
    for (std::string_view line : kivro::text::splitLines(text)) {
        if (auto match = header.firstMatch(line)) {
            std::string name = match->group(1);
            std::erase(name, ' ');
            blocks.push_back({std::move(name), {std::string(line)}});
        } else {
            blocks.back().lines.emplace_back(line);
        }
    }
    return blocks;
}

bool isOurTOML(const TOMLBlock& block) {
    if (!block.header)
        return false;
    const std::string& h = *block.header;
    for (std::string_view name :
         {R"(mcp_servers.kivro)", R"(mcp_servers."kivro")", R"(mcp_servers.'kivro')"}) {
        if (h == name || (h.starts_with(name) && h.size() > name.size() && h[name.size()] == '.'))
            return true;
    }
    if (!h.starts_with("mcp_servers."))
        return false;
    for (const auto& line : block.lines) {
        if (kivro::text::trimmedSpacesAndTabs(line).starts_with("command") && line.find(mcpMarker) != std::string::npos)
            return true;
    }
    return false;
}

bool isBlankLine(std::string_view line) {
    return kivro::text::trimmedSpacesAndTabs(line).empty();
}

// Unicode white space and line breaks, as UTF-8.
constexpr std::array<std::string_view, 25> whitespace{" ",
                                                      "\t",
                                                      "\n",
                                                      "\v",
                                                      "\f",
                                                      "\r",
                                                      "\xC2\x85",
                                                      "\xC2\xA0",
                                                      "\xE1\x9A\x80",
                                                      "\xE2\x80\x80",
                                                      "\xE2\x80\x81",
                                                      "\xE2\x80\x82",
                                                      "\xE2\x80\x83",
                                                      "\xE2\x80\x84",
                                                      "\xE2\x80\x85",
                                                      "\xE2\x80\x86",
                                                      "\xE2\x80\x87",
                                                      "\xE2\x80\x88",
                                                      "\xE2\x80\x89",
                                                      "\xE2\x80\x8A",
                                                      "\xE2\x80\xA8",
                                                      "\xE2\x80\xA9",
                                                      "\xE2\x80\xAF",
                                                      "\xE2\x81\x9F",
                                                      "\xE3\x80\x80"};
constexpr std::array<std::string_view, 7> lineBreaks{"\n",       "\v",           "\f",          "\r",
                                                     "\xC2\x85", "\xE2\x80\xA8", "\xE2\x80\xA9"};

template <std::size_t N> void trimEnd(std::string& s, const std::array<std::string_view, N>& set) {
    bool trimmed = true;
    while (trimmed && !s.empty()) {
        trimmed = false;
        for (auto w : set) {
            if (s.ends_with(w)) {
                s.resize(s.size() - w.size());
                trimmed = true;
                break;
            }
        }
    }
}

template <std::size_t N> void trimStart(std::string& s, const std::array<std::string_view, N>& set) {
    std::size_t at = 0;
    bool trimmed = true;
    while (trimmed && at < s.size()) {
        trimmed = false;
        for (auto w : set) {
            if (std::string_view(s).substr(at).starts_with(w)) {
                at += w.size();
                trimmed = true;
                break;
            }
        }
    }
    s.erase(0, at);
}

void tidyBeforeDroppedBlock(TOMLBlock& kept) {
    auto dropBlanks = [&] {
        while (!kept.lines.empty() && isBlankLine(kept.lines.back()))
            kept.lines.pop_back();
    };
    dropBlanks();
    if (!kept.lines.empty() && kivro::text::trimmedSpacesAndTabs(kept.lines.back()) == codexMCPComment) {
        kept.lines.pop_back();
        dropBlanks();
    }
    if (!kept.lines.empty())
        kept.lines.emplace_back();
}

} // namespace

MCPConfigError::MCPConfigError(Kind kind)
    : std::runtime_error(kind == Kind::jsonc         ? "The settings file uses comments or trailing commas."
                         : kind == Kind::invalidJSON ? "The settings file isn't valid JSON."
                                                     : "The settings file isn't a JSON object."),
      m_kind(kind) {}

OrderedJSON mcpEntry(MCPEntryStyle style, std::string_view command) {
    OrderedJSON::Members members;
    if (style == MCPEntryStyle::typed)
        members.push_back({"type", OrderedJSON::string("stdio")});
    members.push_back({"command", OrderedJSON::string(command)});
    members.push_back({"args", OrderedJSON::array()});
    if (style == MCPEntryStyle::zed)
        members.push_back({"env", OrderedJSON::object()});
    return OrderedJSON::object(std::move(members));
}

std::string installMCP(std::optional<std::string_view> bytes, std::string_view key,
                       const OrderedJSON& entry) {
    JSONSettingsFile file = parseMCP(bytes);
    OrderedJSON servers = OrderedJSON::object(container(file.root, key));
    std::erase_if(*servers.mutableMembers(),
                  [](const OrderedJSON::Member& m) { return m.key != mcpName && carriesMarker(m.value); });
    servers.set(mcpName, entry);
    file.root.set(key, std::move(servers));
    return file.bytes();
}

std::string uninstallMCP(std::optional<std::string_view> bytes, std::string_view key) {
    JSONSettingsFile file = parseMCP(bytes);
    if (!file.root[key])
        return bytes ? std::string(*bytes) : std::string();
    OrderedJSON servers = OrderedJSON::object(container(file.root, key));
    std::erase_if(*servers.mutableMembers(),
                  [](const OrderedJSON::Member& m) { return m.key == mcpName || carriesMarker(m.value); });
    file.root.set(key, std::move(servers));
    return file.bytes();
}

std::optional<std::string> mcpCommand(std::optional<std::string_view> bytes, std::string_view key) {
    if (!bytes)
        return std::nullopt;
    try {
        OrderedJSON root = OrderedJSON::parse(withoutJSONCExtras(*bytes));
        const OrderedJSON* servers = root[key];
        if (!servers || !servers->isObject())
            return std::nullopt;
        if (const OrderedJSON* ours = (*servers)[mcpName])
            return entryCommand(*ours);
        for (const auto& m : *servers->members()) {
            if (carriesMarker(m.value))
                return entryCommand(m.value);
        }
    } catch (const OrderedJSON::ParseError&) {
    }
    return std::nullopt;
}

std::string codexMCPBlock(std::string_view command) {
    std::string escaped;
    for (char c : command) {
        unsigned char u = static_cast<unsigned char>(c);
        if (c == '\\')
            escaped += "\\\\";
        else if (c == '"')
            escaped += "\\\"";
        else if (u < 0x20 || u == 0x7F) {
            // A raw control character would end or break the TOML string.
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04X", u);
            escaped += buf;
        } else
            escaped += c;
    }
    std::string block;
    block += codexMCPComment;
    block += "\n[mcp_servers.kivro]\ncommand = \"" + escaped + "\"\nargs = []\n";
    return block;
}

std::string uninstallCodexMCP(std::string_view toml) {
    auto blocks = tomlBlocks(toml);
    if (std::ranges::none_of(blocks, isOurTOML))
        return std::string(toml);
    std::vector<TOMLBlock> kept;
    for (auto& block : blocks) {
        if (isOurTOML(block)) {
            if (!kept.empty())
                tidyBeforeDroppedBlock(kept.back());
            continue;
        }
        kept.push_back(std::move(block));
    }
    std::string text;
    bool first = true;
    for (const auto& block : kept) {
        for (const auto& line : block.lines) {
            if (!first)
                text += '\n';
            text += line;
            first = false;
        }
    }
    for (std::size_t at; (at = text.find("\n\n\n")) != std::string::npos;)
        text.replace(at, 3, "\n\n");
    trimStart(text, lineBreaks);
    trimEnd(text, whitespace);
    if (!text.empty())
        text += '\n';
    return text;
}

std::string installCodexMCP(std::string_view toml, std::string_view command) {
    std::string text = uninstallCodexMCP(toml);
    trimEnd(text, whitespace);
    if (!text.empty())
        text += "\n\n";
    return text + codexMCPBlock(command);
}

std::optional<std::string> codexMCPCommand(std::string_view toml) {
    for (const auto& block : tomlBlocks(toml)) {
        if (!isOurTOML(block))
            continue;
        for (const auto& line : block.lines) {
            if (!kivro::text::trimmedSpacesAndTabs(line).starts_with("command"))
                continue;
            auto eq = line.find('=');
            if (eq == std::string::npos)
                return std::string();
            std::string_view value = kivro::text::trimmedSpacesAndTabs(std::string_view(line).substr(eq + 1));
            while (!value.empty() && (value.front() == '"' || value.front() == '\''))
                value.remove_prefix(1);
            while (!value.empty() && (value.back() == '"' || value.back() == '\''))
                value.remove_suffix(1);
            return std::string(value);
        }
        return std::string();
    }
    return std::nullopt;
}

} // namespace kivro::AgentHookConfig
