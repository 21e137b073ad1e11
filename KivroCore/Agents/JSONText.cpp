#include "KivroCore/Agents/JSONText.h"

#include "KivroCore/Agents/JSONSettingsFile.h"

#include <algorithm>
#include <cctype>

namespace kivro {

namespace {

using ParseError = OrderedJSON::ParseError;

[[noreturn]] void invalid() {
    throw ParseError(ParseError::Kind::invalid);
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

class Parser {
public:
    explicit Parser(std::string_view text) : m_text(text) {}

    JSONText::Node document() {
        JSONText::Node root = value(0);
        skip();
        if (m_at != m_text.size())
            invalid();
        return root;
    }

private:
    // White space and comments.
    void skip() {
        while (m_at < m_text.size()) {
            char c = m_text[m_at];
            if (isSpace(c)) {
                ++m_at;
            } else if (c == '/' && next() == '/') {
                std::size_t end = m_text.find('\n', m_at);
                m_at = end == std::string_view::npos ? m_text.size() : end;
            } else if (c == '/' && next() == '*') {
                std::size_t end = m_text.find("*/", m_at + 2);
                if (end == std::string_view::npos)
                    invalid();
                m_at = end + 2;
            } else {
                return;
            }
        }
    }

    char next() const { return m_at + 1 < m_text.size() ? m_text[m_at + 1] : '\0'; }
    char current() const { return m_at < m_text.size() ? m_text[m_at] : '\0'; }

    // The extent of a string literal at the cursor, checked by JSON's rules.
    std::string_view stringLiteral() {
        std::size_t begin = m_at++;
        while (m_at < m_text.size() && m_text[m_at] != '"') {
            if (m_text[m_at] == '\\')
                ++m_at;
            ++m_at;
        }
        if (m_at >= m_text.size())
            invalid();
        ++m_at;
        std::string_view literal = m_text.substr(begin, m_at - begin);
        if (!decodeJSONString(literal))
            invalid();
        return literal;
    }

    void digits() {
        if (!isDigit(current()))
            invalid();
        while (isDigit(current()))
            ++m_at;
    }

    void number() {
        if (current() == '-')
            ++m_at;
        if (current() == '0')
            ++m_at;
        else
            digits();
        if (current() == '.') {
            ++m_at;
            digits();
        }
        if (current() == 'e' || current() == 'E') {
            ++m_at;
            if (current() == '+' || current() == '-')
                ++m_at;
            digits();
        }
    }

    JSONText::Node value(std::size_t depth) {
        skip();
        JSONText::Node node;
        node.begin = m_at;
        char c = current();
        if (c == '{' || c == '[') {
            // `depth` containers hold this one.
            if (depth >= OrderedJSON::maxDepth)
                throw ParseError(ParseError::Kind::tooDeep);
            const bool object = c == '{';
            const char close = object ? '}' : ']';
            node.kind = object ? JSONText::Node::Kind::object : JSONText::Node::Kind::array;
            ++m_at;
            skip();
            while (current() != close) {
                JSONText::Item item;
                item.begin = m_at;
                if (object) {
                    if (current() != '"')
                        invalid();
                    item.key = decodeJSONString(stringLiteral());
                    item.keyEnd = m_at;
                    skip();
                    if (current() != ':')
                        invalid();
                    ++m_at;
                }
                item.value = value(depth + 1);
                node.items.push_back(std::move(item));
                skip();
                if (current() == ',') {
                    ++m_at;
                    skip();
                } else if (current() != close) {
                    invalid();
                }
            }
            ++m_at;
        } else if (c == '"') {
            node.raw = std::string(stringLiteral());
        } else {
            for (std::string_view word : {"true", "false", "null"}) {
                if (m_text.substr(m_at).starts_with(word)) {
                    m_at += word.size();
                    node.raw = std::string(word);
                }
            }
            if (node.raw.empty()) {
                number();
                node.raw = std::string(m_text.substr(node.begin, m_at - node.begin));
            }
            if (m_at < m_text.size() && (std::isalnum(static_cast<unsigned char>(m_text[m_at])) ||
                                         m_text[m_at] == '_' || m_text[m_at] == '.'))
                invalid();
        }
        node.end = m_at;
        return node;
    }

    std::string_view m_text;
    std::size_t m_at = 0;
};

// Where the first comma after `at` lies, past white space and comments; nothing when another
// token comes first.
std::optional<std::size_t> commaAfter(std::string_view text, std::size_t at) {
    while (at < text.size()) {
        char c = text[at];
        if (isSpace(c)) {
            ++at;
        } else if (c == '/' && at + 1 < text.size() && text[at + 1] == '/') {
            std::size_t end = text.find('\n', at);
            at = end == std::string_view::npos ? text.size() : end;
        } else if (c == '/' && at + 1 < text.size() && text[at + 1] == '*') {
            std::size_t end = text.find("*/", at + 2);
            if (end == std::string_view::npos)
                return std::nullopt;
            at = end + 2;
        } else {
            return c == ',' ? std::optional(at) : std::nullopt;
        }
    }
    return std::nullopt;
}

bool holdsComment(std::string_view text) {
    return text.find("//") != std::string_view::npos || text.find("/*") != std::string_view::npos;
}

bool isBlank(std::string_view text) {
    return std::ranges::all_of(text, isSpace);
}

const JSONText::Item* firstMember(const JSONText::Node& node) {
    for (const auto& item : node.items) {
        if (item.key)
            return &item;
        if (const auto* inner = firstMember(item.value))
            return inner;
    }
    return nullptr;
}

} // namespace

std::optional<std::size_t> JSONText::Node::firstIndexOf(std::string_view key) const {
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].key == key)
            return i;
    return std::nullopt;
}

std::optional<std::size_t> JSONText::Node::lastIndexOf(std::string_view key) const {
    for (std::size_t i = items.size(); i-- > 0;)
        if (items[i].key == key)
            return i;
    return std::nullopt;
}

OrderedJSON JSONText::Node::value() const {
    switch (kind) {
    case Kind::object: {
        OrderedJSON::Members members;
        for (const auto& item : items)
            members.push_back({item.key.value_or(""), item.value.value()});
        return OrderedJSON::object(std::move(members));
    }
    case Kind::array: {
        OrderedJSON::Elements elements;
        for (const auto& item : items)
            elements.push_back(item.value.value());
        return OrderedJSON::array(std::move(elements));
    }
    case Kind::scalar:
        break;
    }
    return OrderedJSON::scalar(raw);
}

JSONText JSONText::parse(std::string_view text) {
    if (!isValidUtf8(text))
        invalid();
    JSONText parsed;
    parsed.m_text = std::string(text);
    parsed.m_root = Parser(parsed.m_text).document();
    return parsed;
}

std::string JSONText::lineIndentAt(std::size_t at) const {
    std::size_t start = m_text.rfind('\n', at == 0 ? 0 : at - 1);
    start = start == std::string::npos || at == 0 ? 0 : start + 1;
    std::size_t end = m_text.find_first_not_of(" \t", start);
    return m_text.substr(start, std::min(end, at) - start);
}

JSONText::Layout JSONText::layoutOf(const Node& container) const {
    Layout layout;
    layout.unit = OrderedJSON::detectIndent(m_text);
    layout.lineEnd = m_text.find("\r\n") != std::string::npos ? "\r\n" : "\n";
    layout.separator = ": ";
    if (const Item* member = firstMember(m_root)) {
        std::string_view between =
            std::string_view(m_text).substr(member->keyEnd, member->value.begin - member->keyEnd);
        if (between == ":" || between == ": " || between == " : ")
            layout.separator = between;
    }
    if (!container.items.empty()) {
        const Item& last = container.items.back();
        std::string indent = lineIndentAt(last.begin);
        std::size_t lineStart = last.begin - indent.size();
        layout.multiLine = lineStart == 0 || m_text[lineStart - 1] == '\n';
        layout.itemIndent = layout.multiLine ? indent : std::string();
    } else {
        layout.multiLine =
            m_text.substr(m_root.begin, m_root.end - m_root.begin).find('\n') != std::string::npos;
        layout.itemIndent = lineIndentAt(container.begin) + layout.unit;
    }
    return layout;
}

namespace {

struct Writer {
    const std::string& unit;
    const std::string& lineEnd;
    const std::string& separator;
    bool multiLine;

    void write(const OrderedJSON& value, const std::string& indent, std::string& out) const {
        if (const std::string* raw = value.raw()) {
            out += *raw;
            return;
        }
        const bool object = value.isObject();
        const std::size_t count = object ? value.members()->size() : value.elements()->size();
        out += object ? '{' : '[';
        const std::string inner = indent + unit;
        for (std::size_t i = 0; i < count; ++i) {
            if (i > 0)
                out += ',';
            if (multiLine)
                out += lineEnd + inner;
            else if (i > 0 && separator.ends_with(' '))
                out += ' ';
            if (object) {
                const auto& member = (*value.members())[i];
                out += *OrderedJSON::string(member.key).raw() + separator;
                write(member.value, inner, out);
            } else {
                write((*value.elements())[i], inner, out);
            }
        }
        if (multiLine && count > 0)
            out += lineEnd + indent;
        out += object ? '}' : ']';
    }
};

} // namespace

std::string JSONText::spliced(std::size_t begin, std::size_t end, std::string_view with) const {
    std::string out = m_text.substr(0, begin);
    out += with;
    out += std::string_view(m_text).substr(end);
    return out;
}

std::string JSONText::appended(const Node& container, std::optional<std::string_view> key,
                               const OrderedJSON& value) const {
    const Layout layout = layoutOf(container);
    const Writer writer{layout.unit, layout.lineEnd, layout.separator, layout.multiLine};
    std::string item = key ? *OrderedJSON::string(*key).raw() + layout.separator : std::string();
    writer.write(value, layout.itemIndent, item);
    const std::string lead = layout.multiLine                  ? layout.lineEnd + layout.itemIndent
                             : layout.separator.ends_with(' ') ? " "
                                                               : "";

    if (container.items.empty()) {
        const std::size_t innerBegin = container.begin + 1;
        const std::size_t innerEnd = container.end - 1;
        std::string_view inner = std::string_view(m_text).substr(innerBegin, innerEnd - innerBegin);
        if (!layout.multiLine)
            return spliced(innerBegin, isBlank(inner) ? innerEnd : innerBegin, item);
        if (isBlank(inner))
            return spliced(innerBegin, innerEnd,
                           layout.lineEnd + layout.itemIndent + item + layout.lineEnd +
                               lineIndentAt(container.begin));
        return spliced(innerBegin, innerBegin, layout.lineEnd + layout.itemIndent + item);
    }
    const std::size_t lastEnd = container.items.back().value.end;
    // A trailing comma stays last, after the new item.
    if (auto comma = commaAfter(m_text, lastEnd); comma && *comma < container.end)
        return spliced(*comma + 1, *comma + 1, lead + item + ",");
    return spliced(lastEnd, lastEnd, "," + lead + item);
}

std::optional<std::size_t> JSONText::lineBreakBefore(std::size_t at) const {
    const std::size_t lineStart = at - lineIndentAt(at).size();
    if (lineStart == 0 || m_text[lineStart - 1] != '\n')
        return std::nullopt;
    return lineStart - 1 - (lineStart >= 2 && m_text[lineStart - 2] == '\r' ? 1 : 0);
}

std::string JSONText::blankInside(const Node& node) const {
    if (!(node.isObject() || node.isArray()) || !node.items.empty() || node.end - node.begin < 2)
        return {};
    std::string inner = m_text.substr(node.begin + 1, node.end - node.begin - 2);
    return isBlank(inner) ? inner : std::string();
}

std::string JSONText::removed(const Node& container, std::size_t index, std::string_view blank) const {
    const Item& item = container.items.at(index);
    std::string_view text = m_text;
    const std::optional<std::size_t> commaAfterItem = commaAfter(text, item.value.end);

    if (container.items.size() == 1) {
        const std::size_t innerBegin = container.begin + 1;
        const std::size_t innerEnd = container.end - 1;
        const std::size_t cutEnd = commaAfterItem ? *commaAfterItem + 1 : item.value.end;
        const std::size_t cutBegin = lineBreakBefore(item.begin).value_or(item.begin);
        std::string inner = std::string(text.substr(innerBegin, cutBegin - innerBegin)) +
                            std::string(text.substr(cutEnd, innerEnd - cutEnd));
        return spliced(innerBegin, innerEnd, isBlank(inner) ? std::string(blank) : inner);
    }
    if (index == 0) {
        // Up to the next item or a comment that belongs to it.
        std::size_t end = *commaAfterItem + 1;
        while (end < text.size() && isSpace(text[end]))
            ++end;
        return spliced(item.begin, end, "");
    }
    const Item& previous = container.items[index - 1];
    std::string_view gap = text.substr(previous.value.end, item.begin - previous.value.end);
    const bool trailingComma =
        index + 1 == container.items.size() && commaAfterItem && *commaAfterItem < container.end;
    if (!holdsComment(gap) && trailingComma) {
        // The last item with a comma after it: what lies between the one before and its comma
        // stays, as an item added after that comma left it.
        const std::size_t afterSeparator = *commaAfter(text, previous.value.end) + 1;
        return spliced(afterSeparator, *commaAfterItem + 1, "");
    }
    if (!holdsComment(gap))
        return spliced(previous.value.end, item.value.end, "");
    // Comments between the two belong to someone: only the item and one comma go.
    const std::size_t begin = lineBreakBefore(item.begin).value_or(item.begin);
    if (commaAfterItem && *commaAfterItem < container.end)
        return spliced(begin, *commaAfterItem + 1, "");
    std::string out = spliced(begin, item.value.end, "");
    std::size_t separator = *commaAfter(text, previous.value.end);
    out.erase(separator, 1);
    return out;
}

std::string JSONText::replaced(const Node& node, const OrderedJSON& value) const {
    const Layout layout = layoutOf(node.isObject() || node.isArray() ? node : m_root);
    const bool multiLine = m_text.find('\n') != std::string::npos;
    const Writer writer{layout.unit, layout.lineEnd, layout.separator, multiLine};
    std::string out;
    writer.write(value, lineIndentAt(node.begin), out);
    return spliced(node.begin, node.end, out);
}

} // namespace kivro
