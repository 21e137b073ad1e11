#include "KivroCore/Agents/OrderedJSON.h"

#include "KivroCore/Agents/JSONSettingsFile.h"
#include "KivroCore/Text/Escapes.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <clocale>
#include <cstdlib>
#include <locale.h>

namespace kivro {

namespace {

using Kind = OrderedJSON::ParseError::Kind;

[[noreturn]] void fail(Kind kind) {
    throw OrderedJSON::ParseError(kind);
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool endsLiteral(char c) {
    return c == ',' || c == ']' || c == '}' || c == '/' || isSpace(c);
}

bool isNumber(const std::string& literal) {
    // The C locale, so a decimal comma never sneaks in; leading white space of any kind is not
    // part of a literal even where strtod would skip it.
    static const locale_t cLocale = ::newlocale(LC_ALL_MASK, "C", nullptr);
    if (literal.empty() || std::isspace(static_cast<unsigned char>(literal.front())))
        return false;
    char* end = nullptr;
    ::strtod_l(literal.c_str(), &end, cLocale);
    return end == literal.c_str() + literal.size();
}

class Parser final {
public:
    explicit Parser(std::string_view text) : m_text(text) {}

    OrderedJSON document() {
        skip();
        OrderedJSON result = value(0);
        skip();
        if (m_pos < m_text.size())
            fail(m_text[m_pos] == '/' ? Kind::jsonc : Kind::invalid);
        return result;
    }

private:
    bool atEnd() const { return m_pos >= m_text.size(); }
    char peek() const { return m_text[m_pos]; }

    void skip() {
        while (!atEnd() && isSpace(peek()))
            ++m_pos;
    }

    OrderedJSON value(std::size_t depth) {
        if (atEnd())
            fail(Kind::invalid);
        switch (peek()) {
        case '"':
            return OrderedJSON::scalar(std::string(string()));
        case '/':
            fail(Kind::jsonc);
        case '[':
            return array(depth + 1);
        case '{':
            return object(depth + 1);
        default:
            return literal();
        }
    }

    std::string_view string() {
        std::size_t start = m_pos++;
        while (!atEnd()) {
            char c = m_text[m_pos++];
            if (c == '\\')
                ++m_pos;
            else if (c == '"')
                return m_text.substr(start, m_pos - start);
        }
        fail(Kind::invalid);
    }

    OrderedJSON literal() {
        std::size_t start = m_pos;
        while (!atEnd() && !endsLiteral(peek()))
            ++m_pos;
        std::string text(m_text.substr(start, m_pos - start));
        if (text == "true" || text == "false" || text == "null" || isNumber(text))
            return OrderedJSON::scalar(std::move(text));
        fail(Kind::invalid);
    }

    OrderedJSON object(std::size_t depth) {
        if (depth > OrderedJSON::maxDepth)
            fail(Kind::tooDeep);
        ++m_pos;
        OrderedJSON::Members members;
        skip();
        if (!atEnd() && peek() == '}') {
            ++m_pos;
            return OrderedJSON::object(std::move(members));
        }
        while (true) {
            if (atEnd())
                fail(Kind::invalid);
            if (peek() != '"')
                fail(peek() == '}' || peek() == '/' ? Kind::jsonc : Kind::invalid);
            auto key = decodeJSONString(string());
            // A key is written back through its decoded text, which must be UTF-8 to be written.
            if (!key || !isValidUtf8(*key))
                fail(Kind::invalid);
            skip();
            if (atEnd())
                fail(Kind::invalid);
            if (peek() != ':')
                fail(peek() == '/' ? Kind::jsonc : Kind::invalid);
            ++m_pos;
            skip();
            members.push_back({std::move(*key), value(depth)});
            skip();
            if (atEnd())
                fail(Kind::invalid);
            if (peek() == ',') {
                ++m_pos;
                skip();
                if (atEnd())
                    fail(Kind::invalid);
                continue;
            }
            if (peek() == '}') {
                ++m_pos;
                return OrderedJSON::object(std::move(members));
            }
            fail(peek() == '/' ? Kind::jsonc : Kind::invalid);
        }
    }

    OrderedJSON array(std::size_t depth) {
        if (depth > OrderedJSON::maxDepth)
            fail(Kind::tooDeep);
        ++m_pos;
        OrderedJSON::Elements elements;
        skip();
        if (!atEnd() && peek() == ']') {
            ++m_pos;
            return OrderedJSON::array(std::move(elements));
        }
        while (true) {
            skip();
            if (atEnd())
                fail(Kind::invalid);
            if (peek() == ']')
                fail(Kind::jsonc);
            elements.push_back(value(depth));
            skip();
            if (atEnd())
                fail(Kind::invalid);
            char c = peek();
            ++m_pos;
            if (c == ',')
                continue;
            if (c == ']')
                return OrderedJSON::array(std::move(elements));
            fail(c == '/' ? Kind::jsonc : Kind::invalid);
        }
    }

    std::string_view m_text;
    std::size_t m_pos = 0;
};

void repeat(std::string& out, std::string_view unit, std::size_t times) {
    for (std::size_t i = 0; i < times; ++i)
        out += unit;
}

} // namespace

namespace {

std::string parseErrorText(OrderedJSON::ParseError::Kind kind) {
    switch (kind) {
    case Kind::jsonc:
        return "The file uses comments or trailing commas.";
    case Kind::tooDeep:
        return "The file nests its values more than " + std::to_string(OrderedJSON::maxDepth) +
               " levels deep, more than Kivro reads.";
    case Kind::invalid:
        break;
    }
    return "The file isn't valid JSON.";
}

} // namespace

OrderedJSON::ParseError::ParseError(Kind kind) : std::runtime_error(parseErrorText(kind)), m_kind(kind) {}

OrderedJSON::OrderedJSON() : m_value(Members{}) {}
OrderedJSON::OrderedJSON(const OrderedJSON&) = default;
OrderedJSON::OrderedJSON(OrderedJSON&&) noexcept = default;
OrderedJSON& OrderedJSON::operator=(const OrderedJSON&) = default;
OrderedJSON& OrderedJSON::operator=(OrderedJSON&&) noexcept = default;
OrderedJSON::~OrderedJSON() = default;

OrderedJSON OrderedJSON::object() {
    return object(Members{});
}

OrderedJSON OrderedJSON::array() {
    return array(Elements{});
}

OrderedJSON OrderedJSON::object(Members members) {
    OrderedJSON v;
    v.m_value = std::move(members);
    return v;
}

OrderedJSON OrderedJSON::array(Elements elements) {
    OrderedJSON v;
    v.m_value = std::move(elements);
    return v;
}

OrderedJSON OrderedJSON::scalar(std::string raw) {
    OrderedJSON v;
    v.m_value = std::move(raw);
    return v;
}

OrderedJSON OrderedJSON::string(std::string_view text) {
    try {
        return scalar(nlohmann::json(std::string(text)).dump());
    } catch (const nlohmann::json::exception&) {
        return scalar("\"\"");
    }
}

OrderedJSON OrderedJSON::parse(std::string_view text) {
    return Parser(text).document();
}

std::string OrderedJSON::detectIndent(std::string_view text) {
    // A CR LF pair is one line end that does not split the text, as in the editors' own reading.
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        bool split = i == text.size() || (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'));
        if (!split)
            continue;
        if (i > start)
            lines.push_back(text.substr(start, i - start));
        start = i + 1;
    }
    if (lines.size() < 2)
        return "  ";
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::string_view line = lines[i];
        std::size_t n = 0;
        while (n < line.size() && (line[n] == ' ' || line[n] == '\t'))
            ++n;
        if (n > 0)
            return std::string(line.substr(0, n));
    }
    return "  ";
}

std::string OrderedJSON::serialized(std::string_view indent) const {
    std::string out;
    write(out, 0, indent);
    return out;
}

void OrderedJSON::write(std::string& out, std::size_t level, std::string_view indent) const {
    if (const auto* text = std::get_if<std::string>(&m_value)) {
        out += *text;
    } else if (const auto* members = std::get_if<Members>(&m_value)) {
        if (members->empty()) {
            out += "{}";
            return;
        }
        out += "{\n";
        for (std::size_t i = 0; i < members->size(); ++i) {
            const Member& m = (*members)[i];
            repeat(out, indent, level + 1);
            out += *string(m.key).raw();
            out += ": ";
            m.value.write(out, level + 1, indent);
            out += i + 1 < members->size() ? ",\n" : "\n";
        }
        repeat(out, indent, level);
        out += '}';
    } else {
        const auto& elements = std::get<Elements>(m_value);
        if (elements.empty()) {
            out += "[]";
            return;
        }
        out += "[\n";
        for (std::size_t i = 0; i < elements.size(); ++i) {
            repeat(out, indent, level + 1);
            elements[i].write(out, level + 1, indent);
            out += i + 1 < elements.size() ? ",\n" : "\n";
        }
        repeat(out, indent, level);
        out += ']';
    }
}

bool OrderedJSON::isObject() const {
    return std::holds_alternative<Members>(m_value);
}
const OrderedJSON::Members* OrderedJSON::members() const {
    return std::get_if<Members>(&m_value);
}
const OrderedJSON::Elements* OrderedJSON::elements() const {
    return std::get_if<Elements>(&m_value);
}
const std::string* OrderedJSON::raw() const {
    return std::get_if<std::string>(&m_value);
}
OrderedJSON::Elements* OrderedJSON::mutableElements() {
    return std::get_if<Elements>(&m_value);
}
OrderedJSON::Members* OrderedJSON::mutableMembers() {
    return std::get_if<Members>(&m_value);
}

std::optional<std::string> OrderedJSON::stringValue() const {
    const std::string* text = raw();
    if (!text || text->empty() || text->front() != '"')
        return std::nullopt;
    return decodeJSONString(*text);
}

const OrderedJSON* OrderedJSON::operator[](std::string_view key) const {
    if (const Members* list = members()) {
        for (const Member& m : *list) {
            if (m.key == key)
                return &m.value;
        }
    }
    return nullptr;
}

void OrderedJSON::set(std::string_view key, std::optional<OrderedJSON> value) {
    Members* list = mutableMembers();
    if (!list)
        return;
    for (auto it = list->begin(); it != list->end(); ++it) {
        if (it->key != key)
            continue;
        if (value)
            it->value = std::move(*value);
        else
            list->erase(it);
        return;
    }
    if (value)
        list->push_back({std::string(key), std::move(*value)});
}

bool OrderedJSON::operator==(const OrderedJSON& other) const {
    return m_value == other.m_value;
}

std::optional<std::string> decodeJSONString(std::string_view literal) {
    if (literal.size() < 2 || literal.front() != '"' || literal.back() != '"')
        return std::nullopt;
    std::string_view body = literal.substr(1, literal.size() - 2);
    std::string out;
    out.reserve(body.size());
    for (std::size_t i = 0; i < body.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(body[i]);
        if (c < 0x20 || c == '"')
            return std::nullopt;
        if (c != '\\') {
            out += static_cast<char>(c);
            continue;
        }
        const auto last = kivro::text::appendEscape(body, i + 1, kivro::text::EscapeDialect::json, out);
        if (!last)
            return std::nullopt;
        i = *last;
    }
    return out;
}

} // namespace kivro
