#include "KivroCore/Agents/AgentHookConfigMCP.h"

#include "KivroCore/Agents/JSONSettingsFile.h"
#include "KivroCore/Support/Log.h"
#include "KivroCore/Text/AsciiText.h"
#include "KivroCore/Text/Regex.h"
#include "KivroCore/Text/Unicode.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>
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

// The member readers take when a key appears more than once: the last one, as in JSON.parse and
// most other readers.
OrderedJSON::Member* lastMember(OrderedJSON& root, std::string_view key) {
    OrderedJSON::Members* members = root.mutableMembers();
    if (!members)
        return nullptr;
    for (auto it = members->rbegin(); it != members->rend(); ++it)
        if (it->key == key)
            return &*it;
    return nullptr;
}

const OrderedJSON* lastValue(const OrderedJSON& root, std::string_view key) {
    const OrderedJSON::Members* members = root.members();
    if (!members)
        return nullptr;
    for (auto it = members->rbegin(); it != members->rend(); ++it)
        if (it->key == key)
            return &it->value;
    return nullptr;
}

void requireObject(const OrderedJSON& value) {
    if (!value.isObject())
        throw MCPConfigError(MCPConfigError::Kind::notJSONObject);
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
    // Where the block's text starts and ends in the file (its last line's line feed included).
    std::size_t begin = 0;
    std::size_t end = 0;
};

// Splits a TOML text at its table headers. A header counts only where a line starts outside any
// string and any multi-line array or inline table, so a multi-line string that holds a header's
// text (or blank lines) stays one value.
// `open`, when given, tells whether the text ends inside a string or an array, where a table
// added at the end would not be read as one.
std::vector<TOMLBlock> tomlBlocks(std::string_view text, bool* open = nullptr) {
    static const text::Regex header{std::string(tomlHeader)};
    enum class State { plain, multiLineBasic, multiLineLiteral };
    State state = State::plain;
    int depth = 0;
    std::vector<TOMLBlock> blocks(1);
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t lineFeed = text.find('\n', at);
        std::size_t next = lineFeed == std::string_view::npos ? text.size() : lineFeed + 1;
        std::string_view line =
            text.substr(at, (lineFeed == std::string_view::npos ? text.size() : lineFeed) - at);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (state == State::plain && depth == 0) {
            if (auto match = header.firstMatch(line)) {
                std::string name = match->group(1);
                std::erase(name, ' ');
                blocks.back().end = at;
                blocks.push_back({std::move(name), {std::string(line)}, at, next});
                at = next;
                continue;
            }
        }
        for (std::size_t i = 0; i < line.size();) {
            auto run = [&](char quote) {
                std::size_t n = 0;
                while (i + n < line.size() && line[i + n] == quote)
                    ++n;
                return n;
            };
            char c = line[i];
            if (state == State::multiLineBasic) {
                if (c == '\\') {
                    i += 2;
                } else if (c == '"' && run('"') >= 3) {
                    i += std::min<std::size_t>(run('"'), 5); // up to two quotes belong to the text
                    state = State::plain;
                } else {
                    ++i;
                }
            } else if (state == State::multiLineLiteral) {
                if (c == '\'' && run('\'') >= 3) {
                    i += std::min<std::size_t>(run('\''), 5);
                    state = State::plain;
                } else {
                    ++i;
                }
            } else if (c == '#') {
                break;
            } else if (c == '"' || c == '\'') {
                if (run(c) >= 3) {
                    state = c == '"' ? State::multiLineBasic : State::multiLineLiteral;
                    i += 3;
                    continue;
                }
                for (++i; i < line.size() && line[i] != c; ++i)
                    if (c == '"' && line[i] == '\\')
                        ++i;
                ++i;
            } else {
                if (c == '[' || c == '{')
                    ++depth;
                else if ((c == ']' || c == '}') && depth > 0)
                    --depth;
                ++i;
            }
        }
        blocks.back().lines.emplace_back(line);
        blocks.back().end = next;
        at = next;
    }
    if (open)
        *open = state != State::plain || depth > 0;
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
        if (kivro::text::trimmedSpacesAndTabs(line).starts_with("command") &&
            line.find(mcpMarker) != std::string::npos)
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

} // namespace

MCPConfigError::MCPConfigError(Kind kind)
    : std::runtime_error(kind == Kind::jsonc         ? "The settings file uses comments or trailing commas."
                         : kind == Kind::invalidJSON ? "The settings file isn't valid JSON."
                         : kind == Kind::invalidTOML
                             ? "The settings file isn't valid TOML: a string or list is never closed."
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
    OrderedJSON::Member* servers = lastMember(file.root, key);
    if (!servers) {
        file.root.set(key, OrderedJSON::object());
        servers = lastMember(file.root, key);
    }
    requireObject(servers->value);
    auto& members = *servers->value.mutableMembers();
    // One entry of ours, in place of the first; older entries under other names go.
    bool seen = false;
    std::erase_if(members, [&](const OrderedJSON::Member& m) {
        if (m.key == mcpName)
            return std::exchange(seen, true);
        return carriesMarker(m.value);
    });
    servers->value.set(mcpName, entry);
    return file.bytes();
}

std::string uninstallMCP(std::optional<std::string_view> bytes, std::string_view key) {
    JSONSettingsFile file = parseMCP(bytes);
    if (!file.root[key])
        return bytes ? std::string(*bytes) : std::string();
    // Ours goes from every container of that name. A container left empty by that goes too, and
    // a file that held nothing else becomes nothing: the caller removes it.
    auto& top = *file.root.mutableMembers();
    const std::size_t before = top.size();
    bool emptiedAll = true;
    for (auto& member : top) {
        if (member.key != key)
            continue;
        requireObject(member.value);
        auto& members = *member.value.mutableMembers();
        const std::size_t had = members.size();
        std::erase_if(
            members, [](const OrderedJSON::Member& m) { return m.key == mcpName || carriesMarker(m.value); });
        emptiedAll = emptiedAll && had > 0 && members.empty();
    }
    if (!emptiedAll)
        return file.bytes();
    std::erase_if(top, [&](const OrderedJSON::Member& m) { return m.key == key; });
    if (top.empty() && before > 0)
        return std::string();
    return file.bytes();
}

bool holdsOnlyOurMCP(std::optional<std::string_view> bytes, std::string_view key) {
    if (!bytes)
        return false;
    try {
        return uninstallMCP(bytes, key).empty();
    } catch (const MCPConfigError&) {
        return false;
    }
}

std::optional<std::string> mcpCommand(std::optional<std::string_view> bytes, std::string_view key) {
    if (!bytes)
        return std::nullopt;
    try {
        OrderedJSON root = OrderedJSON::parse(withoutJSONCExtras(*bytes));
        const OrderedJSON* servers = lastValue(root, key);
        if (!servers || !servers->isObject())
            return std::nullopt;
        if (const OrderedJSON* ours = (*servers)[mcpName])
            return entryCommand(*ours);
        for (const auto& m : *servers->members()) {
            if (carriesMarker(m.value))
                return entryCommand(m.value);
        }
    } catch (const OrderedJSON::ParseError& e) {
        // A file broken by hand reads as holding no entry of ours.
        log::debug("agents", std::string("settings file unreadable: ") + e.what());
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
    // The line that ends at `pos` (a line start): its start and its text without the line end.
    auto lineBefore = [&](std::size_t pos) {
        std::size_t start = pos < 2 ? 0 : toml.rfind('\n', pos - 2);
        start = start == std::string_view::npos || pos < 2 ? 0 : start + 1;
        std::string_view line = toml.substr(start, pos - start);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.remove_suffix(1);
        return std::pair{start, line};
    };
    // Only our tables go, with the comment line we put above each; every other byte stays. When
    // nothing but our tables follows, the blank lines we put before them go too.
    std::string text;
    std::size_t copied = 0;
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        if (!isOurTOML(blocks[b]))
            continue;
        std::size_t cut = blocks[b].begin;
        if (cut > copied) {
            auto [start, line] = lineBefore(cut);
            if (start >= copied && kivro::text::trimmedSpacesAndTabs(line) == codexMCPComment)
                cut = start;
        }
        const bool lastOfFile =
            std::all_of(blocks.begin() + static_cast<std::ptrdiff_t>(b), blocks.end(), isOurTOML);
        while (lastOfFile && cut > copied) {
            auto [start, line] = lineBefore(cut);
            if (start < copied || !isBlankLine(line))
                break;
            cut = start;
        }
        text.append(toml.substr(copied, cut - copied));
        copied = blocks[b].end;
    }
    if (copied < toml.size())
        text.append(toml.substr(copied));
    return text;
}

std::string installCodexMCP(std::string_view toml, std::string_view command) {
    std::string text = uninstallCodexMCP(toml);
    trimEnd(text, whitespace);
    bool open = false;
    tomlBlocks(text, &open);
    if (open)
        throw MCPConfigError(MCPConfigError::Kind::invalidTOML);
    if (!text.empty())
        text += "\n\n";
    return text + codexMCPBlock(command);
}

namespace {

// The text of a one-line TOML string value (basic with its escapes, or literal); nothing when the
// value is not such a string.
std::optional<std::string> tomlStringValue(std::string_view value) {
    if (value.empty() || (value.front() != '"' && value.front() != '\''))
        return std::nullopt;
    const char quote = value.front();
    std::string out;
    for (std::size_t i = 1; i < value.size(); ++i) {
        char c = value[i];
        if (c == quote)
            return out;
        if (quote == '\'' || c != '\\') {
            out += c;
            continue;
        }
        if (++i >= value.size())
            return std::nullopt;
        switch (value[i]) {
        case 'b':
            out += '\b';
            break;
        case 't':
            out += '\t';
            break;
        case 'n':
            out += '\n';
            break;
        case 'f':
            out += '\f';
            break;
        case 'r':
            out += '\r';
            break;
        case 'e':
            out += '\x1B';
            break;
        case '"':
            out += '"';
            break;
        case '\\':
            out += '\\';
            break;
        case 'u':
        case 'U': {
            std::size_t digits = value[i] == 'u' ? 4 : 8;
            if (i + digits >= value.size())
                return std::nullopt;
            std::uint32_t code = 0;
            for (std::size_t d = 1; d <= digits; ++d) {
                char h = value[i + d];
                int v = h >= '0' && h <= '9'   ? h - '0'
                        : h >= 'a' && h <= 'f' ? h - 'a' + 10
                        : h >= 'A' && h <= 'F' ? h - 'A' + 10
                                               : -1;
                if (v < 0)
                    return std::nullopt;
                code = code * 16 + static_cast<std::uint32_t>(v);
            }
            if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
                return std::nullopt;
            kivro::text::appendUtf8(out, static_cast<char32_t>(code));
            i += digits;
            break;
        }
        default:
            return std::nullopt;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> codexMCPCommand(std::string_view toml) {
    for (const auto& block : tomlBlocks(toml)) {
        if (!isOurTOML(block))
            continue;
        for (const auto& line : block.lines) {
            std::string_view trimmed = kivro::text::trimmedSpacesAndTabs(line);
            std::string_view key = trimmed.substr(0, trimmed.find_first_of(" \t="));
            if (key != "command" && key != "\"command\"" && key != "'command'")
                continue;
            auto eq = line.find('=');
            if (eq == std::string::npos)
                return std::string();
            std::string_view value = kivro::text::trimmedSpacesAndTabs(std::string_view(line).substr(eq + 1));
            return tomlStringValue(value).value_or(std::string());
        }
        return std::string();
    }
    return std::nullopt;
}

} // namespace kivro::AgentHookConfig
