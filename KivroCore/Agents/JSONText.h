#pragma once

#include "KivroCore/Agents/OrderedJSON.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kivro {

// Another program's JSON settings kept as the text it is, the way code editors edit them: read
// with comments and trailing commas allowed, each value and member known by where it lies, and
// every edit a splice of that text. What an edit does not touch keeps every byte, so adding a
// member and removing it again gives the file back as it was, comments and layout included.
class JSONText final {
public:
    struct Item;
    struct Node {
        enum class Kind { object, array, scalar };
        Kind kind = Kind::scalar;
        // The value's bytes, brackets or quotes included.
        std::size_t begin = 0;
        std::size_t end = 0;
        // An object's members or an array's elements, in file order.
        std::vector<Item> items;
        std::string raw; // a scalar's text

        bool isObject() const { return kind == Kind::object; }
        bool isArray() const { return kind == Kind::array; }
        // The first or last member of an object named `key`, with its index.
        std::optional<std::size_t> firstIndexOf(std::string_view key) const;
        std::optional<std::size_t> lastIndexOf(std::string_view key) const;
        // The value as an ordered JSON value (comments dropped), for reading what it holds.
        OrderedJSON value() const;
    };
    struct Item {
        std::optional<std::string> key; // a member's decoded name; nothing for an array element
        std::size_t begin = 0;          // the key's opening quote, or the element's first byte
        std::size_t keyEnd = 0;         // past a member's closing quote
        Node value;
    };

    // Throws OrderedJSON::ParseError: invalid for what is not JSON with comments and trailing
    // commas and for bytes that are not UTF-8, tooDeep for nesting deeper than
    // OrderedJSON::maxDepth.
    static JSONText parse(std::string_view text);

    const std::string& text() const { return m_text; }
    const Node& root() const { return m_root; }

    // Each gives the whole new text; the node passed must be one of this text's.
    // Adds a member (or, with no key, an element) after the container's last item, written with
    // the file's indent unit, key separator and line ending.
    std::string appended(const Node& container, std::optional<std::string_view> key,
                         const OrderedJSON& value) const;
    // Removes item `index` with the separator that joined it to the others; a container it
    // leaves holding nothing but white space gets `blank` between its brackets ("{}" or "[]" by
    // default; the white space the user had there, from blankInside() of the file before an
    // edit). Comments stay.
    std::string removed(const Node& container, std::size_t index, std::string_view blank = {}) const;
    // The white space inside `node` when it is an empty object or array; empty otherwise.
    std::string blankInside(const Node& node) const;
    // Puts `value` where `node` is, laid out at that line's indent.
    std::string replaced(const Node& node, const OrderedJSON& value) const;

private:
    struct Layout {
        std::string unit;       // one level of indent
        std::string lineEnd;    // "\n" or "\r\n"
        std::string separator;  // between a key and its value
        bool multiLine = true;  // whether the container spreads over lines
        std::string itemIndent; // the indent of the container's items
    };

    Layout layoutOf(const Node& container) const;
    std::string lineIndentAt(std::size_t at) const;
    // Where the line break before `at` starts, when only indent lies between them.
    std::optional<std::size_t> lineBreakBefore(std::size_t at) const;
    std::string spliced(std::size_t begin, std::size_t end, std::string_view with) const;

    std::string m_text;
    Node m_root;
};

} // namespace kivro
