#include "KivroCore/Agents/AgentHookConfigMCP.h"

#include "KivroCore/Agents/JSONSettingsFile.h"
#include "KivroCore/Agents/JSONText.h"
#include "KivroCore/Support/Log.h"
#include "KivroCore/Text/AsciiText.h"
#include "KivroCore/Text/Escapes.h"
#include "KivroCore/Text/Regex.h"
#include "KivroCore/Text/Unicode.h"

#include <toml++/toml.h>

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
        throw MCPConfigError(e.kind() == OrderedJSON::ParseError::Kind::tooDeep
                                 ? MCPConfigError::Kind::tooDeepJSON
                                 : MCPConfigError::Kind::invalidJSON);
    }
    if (!file.root.isObject())
        throw MCPConfigError(MCPConfigError::Kind::notJSONObject);
    return file;
}

// The member readers take when a key appears more than once: the last one, as in JSON.parse and
// most other readers.
const OrderedJSON* lastValue(const OrderedJSON& root, std::string_view key) {
    const OrderedJSON::Members* members = root.members();
    if (!members)
        return nullptr;
    for (auto it = members->rbegin(); it != members->rend(); ++it)
        if (it->key == key)
            return &it->value;
    return nullptr;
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
    return isOurCommand(entryCommand(entry));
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

// The keys of a table header's dotted name, each unquoted ("mcp_servers"."kivro" is
// mcp_servers.kivro); the name comes with its spaces removed.
std::vector<std::string> headerKeys(std::string_view name) {
    std::vector<std::string> keys(1);
    for (std::size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (c == '.') {
            keys.emplace_back();
        } else if (c == '"' || c == '\'') {
            std::size_t close = name.find(c, i + 1);
            if (close == std::string_view::npos)
                close = name.size();
            keys.back() += name.substr(i + 1, close - i - 1);
            i = close;
        } else {
            keys.back() += c;
        }
    }
    return keys;
}

// The keys of a table under mcp_servers (the server's name and any below it); empty for any other.
std::vector<std::string> serverKeys(const TOMLBlock& block) {
    if (!block.header)
        return {};
    auto keys = headerKeys(*block.header);
    if (keys.size() < 2 || keys[0] != "mcp_servers")
        return {};
    return keys;
}

bool runsOurCommand(const TOMLBlock& block) {
    return std::ranges::any_of(block.lines, [](const std::string& line) {
        return kivro::text::trimmedSpacesAndTabs(line).starts_with("command") && isOurCommand(line);
    });
}

// A table of our server's name, or of another name that runs our command.
bool isOurTOML(const TOMLBlock& block) {
    const auto keys = serverKeys(block);
    return !keys.empty() && (keys[1] == mcpName || runsOurCommand(block));
}

// Whether the server of our name is a table of the user's own: one that runs something else.
bool usersOwnServer(const std::vector<TOMLBlock>& blocks) {
    bool named = false;
    for (const auto& block : blocks) {
        const auto keys = serverKeys(block);
        if (keys.size() != 2 || keys[1] != mcpName)
            continue;
        if (runsOurCommand(block))
            return false;
        named = true;
    }
    return named;
}

// Whether a byte beyond ASCII stands outside every string and comment. TOML allows none there
// (keys and values are ASCII but for strings), and the reader's handling of such a character is
// unsafe, so it never gets to see one.
bool nonAsciiOutsideStrings(std::string_view text) {
    enum class State { plain, basic, literal, multiLineBasic, multiLineLiteral, comment };
    State state = State::plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool tripled = i + 2 < text.size() && text[i + 1] == c && text[i + 2] == c;
        switch (state) {
        case State::plain:
            if (static_cast<unsigned char>(c) >= 0x80)
                return true;
            if (c == '#')
                state = State::comment;
            else if ((c == '"' || c == '\'') && tripled) {
                state = c == '"' ? State::multiLineBasic : State::multiLineLiteral;
                i += 2;
            } else if (c == '"' || c == '\'')
                state = c == '"' ? State::basic : State::literal;
            break;
        case State::basic:
        case State::literal:
            if (c == '\\' && state == State::basic)
                ++i;
            else if (c == '\n' || (c == '"' && state == State::basic) ||
                     (c == '\'' && state == State::literal))
                state = State::plain;
            break;
        case State::multiLineBasic:
        case State::multiLineLiteral:
            if (c == '\\' && state == State::multiLineBasic)
                ++i;
            else if (tripled && c == (state == State::multiLineBasic ? '"' : '\'')) {
                while (i + 3 < text.size() && text[i + 3] == c)
                    ++i; // up to two quotes belong to the text
                i += 2;
                state = State::plain;
            }
            break;
        case State::comment:
            if (c == '\n')
                state = State::plain;
            break;
        }
    }
    return false;
}

// The reader never sees a byte beyond ASCII: its handling of some such characters is undefined.
// Each becomes an 'x', byte for byte, which keeps every position and changes no structure:
// outside strings and comments such a character is refused before, and neither "kivro" nor
// "mcp_servers" holds an 'x' a changed name could turn into.
std::optional<toml::table> parseTOML(std::string_view text) {
    if (!isValidUtf8(text) || nonAsciiOutsideStrings(text))
        return std::nullopt;
    std::string ascii(text);
    std::ranges::replace_if(
        ascii, [](char c) { return static_cast<unsigned char>(c) >= 0x80; }, 'x');
    try {
        return toml::parse(ascii);
    } catch (const toml::parse_error&) {
        return std::nullopt;
    }
}

bool namesKivro(const toml::table& table) {
    return static_cast<bool>(table["mcp_servers"][mcpName]);
}

std::optional<std::string> tomlStringValue(std::string_view value);

// Our server's command in `text`, parsed as `table`: its place from the table, its characters
// from the text itself. Empty when the server names no command.
std::optional<std::string> commandIn(const toml::table& table, std::string_view text) {
    auto server = table["mcp_servers"][mcpName];
    if (!server)
        return std::nullopt;
    const toml::node* command = server["command"].node();
    if (!command || !command->is_string())
        return std::string();
    std::string value = *command->value<std::string>();
    const auto& at = command->source().begin;
    std::size_t offset = 0;
    for (std::size_t line = 1; line < at.line && offset != std::string_view::npos; ++line) {
        offset = text.find('\n', offset);
        offset = offset == std::string_view::npos ? offset : offset + 1;
    }
    if (offset == std::string_view::npos || at.column < 1)
        return value;
    std::string_view literal = text.substr(std::min(text.size(), offset + at.column - 1));
    if (literal.starts_with("\"\"\"") || literal.starts_with("'''"))
        return value; // a multi-line string: kept as read
    return tomlStringValue(literal).value_or(value);
}

bool isBlankLine(std::string_view line) {
    return kivro::text::trimmedSpacesAndTabs(line).empty();
}

} // namespace

namespace {

const char* describe(MCPConfigError::Kind kind) {
    switch (kind) {
    case MCPConfigError::Kind::invalidJSON:
        return "The settings file isn't valid JSON.";
    case MCPConfigError::Kind::tooDeepJSON:
        return "The settings file nests its values too deep for Kivro to read.";
    case MCPConfigError::Kind::notJSONObject:
        return "The settings file isn't a JSON object.";
    case MCPConfigError::Kind::serversNotObject:
        return "The settings file's list of MCP servers isn't a JSON object.";
    case MCPConfigError::Kind::foreignServer:
        return "The settings file already has another server named \"kivro\".";
    case MCPConfigError::Kind::invalidTOML:
        return "The settings file isn't valid TOML, so Kivro left it alone.";
    case MCPConfigError::Kind::foreignTOMLEntry:
        return "The settings file lists its MCP servers in a way Kivro doesn't rewrite.";
    }
    return "The settings file can't be edited.";
}

} // namespace

MCPConfigError::MCPConfigError(Kind kind) : std::runtime_error(describe(kind)), m_kind(kind) {}

bool isOurCommand(std::string_view command) {
    return command.find(mcpMarker) != std::string_view::npos;
}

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

namespace {

// Some editors start a JSON file with a UTF-8 byte-order mark. The apps that own these files read
// past it, so Kivro edits what follows and gives the mark back in front.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string_view markOf(std::optional<std::string_view> bytes) {
    return bytes && bytes->starts_with(kByteOrderMark) ? kByteOrderMark : std::string_view();
}

std::optional<std::string_view> unmarked(std::optional<std::string_view> bytes) {
    if (bytes && bytes->starts_with(kByteOrderMark))
        bytes->remove_prefix(kByteOrderMark.size());
    return bytes;
}

JSONText readMCP(std::string_view bytes) {
    try {
        JSONText text = JSONText::parse(bytes);
        if (!text.root().isObject())
            throw MCPConfigError(MCPConfigError::Kind::notJSONObject);
        return text;
    } catch (const OrderedJSON::ParseError& e) {
        throw MCPConfigError(e.kind() == OrderedJSON::ParseError::Kind::tooDeep
                                 ? MCPConfigError::Kind::tooDeepJSON
                                 : MCPConfigError::Kind::invalidJSON);
    }
}

// The first member of `servers` that is ours and not where our entry stays: an entry under
// another name that runs our command, or a second one of our name.
std::optional<std::size_t> strayIndex(const JSONText::Node& servers) {
    bool seen = false;
    for (std::size_t i = 0; i < servers.items.size(); ++i) {
        const auto& item = servers.items[i];
        if (item.key == mcpName) {
            if (std::exchange(seen, true))
                return i;
        } else if (carriesMarker(item.value.value())) {
            return i;
        }
    }
    return std::nullopt;
}

// Whether the file held a top-level `key` before Kivro first edited it; a file Kivro made held
// nothing.
bool heldBefore(Original original, std::string_view key) {
    if (!original || text::isBlank(*original))
        return false;
    try {
        return JSONText::parse(*original).root().firstIndexOf(key).has_value();
    } catch (const OrderedJSON::ParseError&) {
        return true; // unknown: keep what is there
    }
}

// The white space inside the root (no key) or the last top-level `key` when it was an empty
// object before Kivro first edited the file: what a removal that empties it again puts back.
std::string blankBefore(Original original, std::optional<std::string_view> key) {
    if (!original || text::isBlank(*original))
        return {};
    try {
        JSONText before = JSONText::parse(*original);
        if (!key)
            return before.blankInside(before.root());
        auto at = before.root().lastIndexOf(*key);
        return at ? before.blankInside(before.root().items[*at].value) : std::string();
    } catch (const OrderedJSON::ParseError&) {
        return {};
    }
}

} // namespace

std::string installMCP(std::optional<std::string_view> marked, std::string_view key,
                       const OrderedJSON& entry) {
    const std::string_view mark = markOf(marked);
    const std::optional<std::string_view> bytes = unmarked(marked);
    if (!mark.empty())
        return std::string(mark) + installMCP(bytes, key, entry);
    if (!bytes || text::isBlank(*bytes)) {
        JSONSettingsFile file = parseMCP(bytes);
        file.root.set(key, OrderedJSON::object({{std::string(mcpName), entry}}));
        return file.bytes();
    }
    std::string out(*bytes);
    while (true) {
        JSONText text = readMCP(out);
        auto at = text.root().lastIndexOf(key);
        if (!at)
            return text.appended(text.root(), key, OrderedJSON::object({{std::string(mcpName), entry}}));
        const JSONText::Node& servers = text.root().items[*at].value;
        if (!servers.isObject())
            throw MCPConfigError(MCPConfigError::Kind::serversNotObject);
        for (const auto& item : servers.items)
            if (item.key == mcpName && !carriesMarker(item.value.value()))
                throw MCPConfigError(MCPConfigError::Kind::foreignServer);
        if (auto stray = strayIndex(servers)) {
            out = text.removed(servers, *stray);
            continue;
        }
        auto ours = servers.firstIndexOf(mcpName);
        if (!ours)
            return text.appended(servers, mcpName, entry);
        const JSONText::Node& node = servers.items[*ours].value;
        if (!node.isObject())
            return text.replaced(node, entry);
        // Kivro sets its own members, one edit at a time; what else the user put in the entry (an
        // "env" of theirs) stays, and so does an object of theirs where Kivro's is empty.
        std::optional<std::string> edit;
        for (const OrderedJSON::Member& member : *entry.members()) {
            const auto at = node.lastIndexOf(member.key);
            if (!at) {
                edit = text.appended(node, member.key, member.value);
                break;
            }
            const JSONText::Node& value = node.items[*at].value;
            const bool usersObject =
                value.isObject() && member.value.isObject() && member.value.members()->empty();
            if (!usersObject && !(value.value() == member.value)) {
                edit = text.replaced(value, member.value);
                break;
            }
        }
        if (!edit)
            return out;
        out = std::move(*edit);
    }
}

std::optional<std::string> uninstallMCP(std::optional<std::string_view> marked, std::string_view key,
                                        Original original) {
    const std::string_view mark = markOf(marked);
    const std::optional<std::string_view> bytes = unmarked(marked);
    if (!mark.empty()) {
        std::optional<std::string> out = uninstallMCP(bytes, key, unmarked(original));
        if (out)
            out->insert(0, mark);
        return out;
    }
    original = unmarked(original);
    if (!bytes)
        return std::nullopt;
    if (text::isBlank(*bytes))
        return std::string(*bytes);
    std::string out(*bytes);
    // Ours goes from every container of that name; a container that held only ours goes too,
    // unless the file had it before Kivro. A server of our name that runs something else is the
    // user's and stays.
    bool removed = false;
    bool changed = true;
    while (changed) {
        changed = false;
        JSONText text = readMCP(out);
        for (std::size_t i = 0; i < text.root().items.size() && !changed; ++i) {
            const auto& container = text.root().items[i];
            if (container.key != key)
                continue;
            if (!container.value.isObject())
                throw MCPConfigError(MCPConfigError::Kind::serversNotObject);
            for (std::size_t m = 0; m < container.value.items.size(); ++m) {
                if (!carriesMarker(container.value.items[m].value.value()))
                    continue;
                if (container.value.items.size() == 1 && !heldBefore(original, key))
                    out = text.removed(text.root(), i, blankBefore(original, std::nullopt));
                else
                    out = text.removed(container.value, m, blankBefore(original, key));
                changed = removed = true;
                break;
            }
        }
    }
    // A file left holding nothing goes whole when Kivro made it, and is what it was when it was
    // blank.
    if (removed && readMCP(out).root().items.empty()) {
        if (!original)
            return std::nullopt;
        if (text::isBlank(*original))
            return std::string(*original);
    }
    return out;
}

bool holdsOnlyOurMCP(std::optional<std::string_view> bytes, std::string_view key) {
    if (!bytes)
        return false;
    try {
        return !uninstallMCP(bytes, key);
    } catch (const MCPConfigError&) {
        return false;
    }
}

std::optional<std::string> mcpCommand(std::optional<std::string_view> marked, std::string_view key) {
    const std::optional<std::string_view> bytes = unmarked(marked);
    if (!bytes)
        return std::nullopt;
    try {
        const OrderedJSON root = JSONText::parse(*bytes).root().value();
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

std::string codexMCPBlock(std::string_view command, std::string_view lineEnd) {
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
    std::string block(codexMCPComment);
    block += lineEnd;
    block += "[mcp_servers.kivro]";
    block += lineEnd;
    block += "command = \"" + escaped + "\"";
    block += lineEnd;
    block += "args = []";
    block += lineEnd;
    return block;
}

namespace {

// Our tables go, each with the comment line we put above it; every other byte stays. Below our
// server's table, the tables of its parts ([mcp_servers.kivro.env]) go too unless `keepParts`.
// When nothing but our tables follows, the line break we put before our comment goes too (or,
// for a table without our comment, the blank line before it).
std::string withoutOurTables(std::string_view toml, bool keepParts) {
    auto blocks = tomlBlocks(toml);
    const bool usersServer = usersOwnServer(blocks);
    const auto ours = [&](const TOMLBlock& block) {
        const auto keys = serverKeys(block);
        if (keys.empty())
            return false;
        if (keys[1] != mcpName)
            return runsOurCommand(block);
        return !usersServer && (keys.size() == 2 || !keepParts);
    };
    if (std::ranges::none_of(blocks, ours))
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
    std::string text;
    std::size_t copied = 0;
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        if (!ours(blocks[b]))
            continue;
        std::size_t cut = blocks[b].begin;
        bool commented = false;
        if (cut > copied) {
            auto [start, line] = lineBefore(cut);
            if (start >= copied && kivro::text::trimmedSpacesAndTabs(line) == codexMCPComment) {
                cut = start;
                commented = true;
            }
        }
        const bool lastOfFile =
            std::all_of(blocks.begin() + static_cast<std::ptrdiff_t>(b), blocks.end(), ours);
        if (lastOfFile && cut > copied) {
            auto [start, line] = lineBefore(cut);
            if (commented && toml[cut - 1] == '\n') {
                --cut;
                if (cut > copied && toml[cut - 1] == '\r')
                    --cut;
            } else if (!commented && start >= copied && isBlankLine(line))
                cut = start;
        }
        text.append(toml.substr(copied, cut - copied));
        copied = blocks[b].end;
    }
    if (copied < toml.size())
        text.append(toml.substr(copied));
    return text;
}

// Whether the server of our name in the parsed text runs our command.
bool runsOurServer(const toml::table& table, std::string_view text) {
    auto command = commandIn(table, text);
    return command && isOurCommand(*command);
}

} // namespace

std::optional<std::string> uninstallCodexMCP(std::string_view toml, Original original) {
    std::string text = withoutOurTables(toml, false);
    // A server of ours written another way (an inline table, dotted keys) is not ours to rewrite:
    // saying so beats reporting a removal that did not happen.
    if (auto table = parseTOML(text); table && runsOurServer(*table, text))
        throw MCPConfigError(MCPConfigError::Kind::foreignTOMLEntry);
    if (text == toml || !kivro::text::isBlank(text))
        return text;
    // Nothing is left: the file goes when Kivro made it, and is what it was when it was blank.
    if (!original)
        return std::nullopt;
    return kivro::text::isBlank(*original) ? std::string(*original) : text;
}

bool holdsOnlyOurCodexMCP(std::optional<std::string_view> toml) {
    if (!toml)
        return false;
    try {
        return !uninstallCodexMCP(*toml);
    } catch (const MCPConfigError&) {
        return false;
    }
}

std::string installCodexMCP(std::string_view toml, std::string_view command) {
    if (usersOwnServer(tomlBlocks(toml)))
        throw MCPConfigError(MCPConfigError::Kind::foreignServer);
    auto before = parseTOML(withoutOurTables(toml, false));
    if (!before)
        throw MCPConfigError(MCPConfigError::Kind::invalidTOML);
    if (namesKivro(*before))
        throw MCPConfigError(MCPConfigError::Kind::foreignTOMLEntry);
    // The one line break before our comment is what removal takes away again, so a file without a
    // final line break gets it back without one.
    // Written with the file's own line ends.
    const std::size_t lineFeed = toml.find('\n');
    const std::string_view lineEnd =
        lineFeed != std::string_view::npos && lineFeed > 0 && toml[lineFeed - 1] == '\r' ? "\r\n" : "\n";
    std::string text = withoutOurTables(toml, true);
    if (kivro::text::isBlank(text))
        text.clear();
    else
        text += lineEnd;
    text += codexMCPBlock(command, lineEnd);
    // Never written unless Codex can read it and finds our command: a table of that name
    // defined inline elsewhere makes ours a duplicate.
    auto after = parseTOML(text);
    if (!after || commandIn(*after, text) != std::string(command))
        throw MCPConfigError(MCPConfigError::Kind::foreignTOMLEntry);
    return text;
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
        const auto last = kivro::text::appendEscape(value, i + 1, kivro::text::EscapeDialect::toml, out);
        if (!last)
            return std::nullopt;
        i = *last;
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> codexMCPCommand(std::string_view toml) {
    if (auto table = parseTOML(toml))
        return commandIn(*table, toml);
    // Not TOML as a whole: what a reader that stops at the first fault would still see.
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
