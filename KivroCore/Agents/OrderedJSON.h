#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kivro {

// A JSON value for editing other programs' settings files: objects keep their member order
// (duplicates included), scalars keep their exact text, so rewriting a file changes only the
// whitespace between tokens.
class OrderedJSON final {
public:
    struct Member;
    using Members = std::vector<Member>;
    using Elements = std::vector<OrderedJSON>;

    class ParseError final : public std::runtime_error {
    public:
        // tooDeep: valid as far as read, but nested deeper than maxDepth.
        enum class Kind { jsonc, invalid, tooDeep };
        explicit ParseError(Kind kind);
        Kind kind() const { return m_kind; }

    private:
        Kind m_kind;
    };

    // Deeper nesting than this is refused (tooDeep) rather than risking the stack: every step in
    // is a few recursive calls, in reading, writing, comparing and freeing alike. Far beyond any
    // settings file a person or a program writes, and a few hundred kilobytes of stack at most.
    static constexpr std::size_t maxDepth = 1000;

    OrderedJSON(); // an empty object
    OrderedJSON(const OrderedJSON&);
    OrderedJSON(OrderedJSON&&) noexcept;
    OrderedJSON& operator=(const OrderedJSON&);
    OrderedJSON& operator=(OrderedJSON&&) noexcept;
    ~OrderedJSON();

    // No default arguments here: Member is still incomplete, which clang refuses.
    static OrderedJSON object();
    static OrderedJSON object(Members members);
    static OrderedJSON array();
    static OrderedJSON array(Elements elements);
    // A scalar from its raw JSON text, taken as it is.
    static OrderedJSON scalar(std::string raw);
    // A scalar holding `text` as a JSON string literal.
    static OrderedJSON string(std::string_view text);

    // Throws ParseError.
    static OrderedJSON parse(std::string_view text);
    // The indent unit of a file's text; two spaces when it shows none.
    static std::string detectIndent(std::string_view text);

    // Pretty-printed with `indent` per level, without a final line feed.
    std::string serialized(std::string_view indent) const;

    bool isObject() const;
    const Members* members() const;   // null unless an object
    const Elements* elements() const; // null unless an array
    const std::string* raw() const;   // null unless a scalar
    // The decoded string of a string scalar; nothing for other values or a bad escape.
    std::optional<std::string> stringValue() const;
    // The value of the first member named `key`; null when none or not an object.
    const OrderedJSON* operator[](std::string_view key) const;

    // On an object: replaces the first member named `key` in place, removes it when `value` is
    // empty, or appends a new member. Does nothing on arrays and scalars.
    void set(std::string_view key, std::optional<OrderedJSON> value);
    // The elements of an array, for editing in place; null unless an array.
    Elements* mutableElements();
    Members* mutableMembers();

    bool operator==(const OrderedJSON& other) const;

private:
    void write(std::string& out, std::size_t level, std::string_view indent) const;

    std::variant<Members, Elements, std::string> m_value;
};

struct OrderedJSON::Member {
    std::string key;
    OrderedJSON value;
    bool operator==(const Member&) const = default;
};

// Decodes the text between and including the quotes of a JSON string literal by the rules of
// RFC 8259; nothing when it breaks them.
std::optional<std::string> decodeJSONString(std::string_view literal);

} // namespace kivro
