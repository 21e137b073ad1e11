#include "KivroCore/Agents/OrderedJSON.h"
#include "KivroCore/Agents/JSONText.h"

#include <gtest/gtest.h>

using namespace kivro;
using Kind = OrderedJSON::ParseError::Kind;

namespace {

std::optional<Kind> parseError(std::string_view text) {
    try {
        OrderedJSON::parse(text);
        return std::nullopt;
    } catch (const OrderedJSON::ParseError& e) {
        return e.kind();
    }
}

struct ErrorCase {
    const char* name;
    const char* text;
    std::optional<Kind> expected;
};

void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << c.name;
}

class OrderedJSONErrors : public ::testing::TestWithParam<ErrorCase> {};

} // namespace

TEST_P(OrderedJSONErrors, TellCommentsFromBrokenText) {
    EXPECT_EQ(parseError(GetParam().text), GetParam().expected) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, OrderedJSONErrors,
    ::testing::Values(ErrorCase{"empty", "", Kind::invalid}, ErrorCase{"blank", " \n\t ", Kind::invalid},
                      ErrorCase{"line_comment_before", "// note\n{}", Kind::jsonc},
                      ErrorCase{"block_comment_after", "{} /* x */", Kind::jsonc},
                      ErrorCase{"stray_letter_after", "{} x", Kind::invalid},
                      ErrorCase{"trailing_comma_object", R"({"a": 1,})", Kind::jsonc},
                      ErrorCase{"trailing_comma_array", "[1, 2,]", Kind::jsonc},
                      ErrorCase{"leading_comma_array", "[,1]", Kind::invalid},
                      ErrorCase{"member_without_value", R"({"a": })", Kind::invalid},
                      ErrorCase{"member_without_colon", R"({"a" 1})", Kind::invalid},
                      ErrorCase{"comment_between_members", "{\"a\": 1 // x\n}", Kind::jsonc},
                      ErrorCase{"slashes_inside_strings", R"({"//k": "a//b/*c*/"})", std::nullopt},
                      ErrorCase{"byte_order_mark", "\xEF\xBB\xBF{}", Kind::invalid},
                      ErrorCase{"unterminated_string", R"({"a": "b)", Kind::invalid},
                      ErrorCase{"literal_tru", "[tru]", Kind::invalid},
                      ErrorCase{"literal_NULL", "[NULL]", Kind::invalid},
                      ErrorCase{"plus_and_hex_numbers", "[+1, 0x10]", std::nullopt},
                      ErrorCase{"bad_escape_in_value", R"({"a": "\q"})", std::nullopt},
                      ErrorCase{"bad_escape_in_key", R"({"\q": 1})", Kind::invalid},
                      ErrorCase{"raw_control_in_key", "{\"a\tb\": 1}", Kind::invalid},
                      ErrorCase{"key_not_utf8", "{\"d\x8b\x8a\": 1}", Kind::invalid},
                      ErrorCase{"unclosed_object", R"({"a": 1)", Kind::invalid},
                      ErrorCase{"bare_scalar", "42", std::nullopt}));

TEST(OrderedJSON, KeepsScalarsOrderAndDuplicatesThroughARoundTrip) {
    const std::string text = "{\n"
                             "  \"z\": 1.50,\n"
                             "  \"a\": [\n"
                             "    1e3,\n"
                             "    -0,\n"
                             "    01,\n"
                             "    \"caf\\u00e9 \\/ \\q\"\n"
                             "  ],\n"
                             "  \"z\": true,\n"
                             "  \"n\": null,\n"
                             "  \"e\": {},\n"
                             "  \"k\": []\n"
                             "}";
    OrderedJSON value = OrderedJSON::parse(text);
    EXPECT_EQ(value.serialized("  "), text);
    // Look-ups and set see only the first of duplicate keys.
    EXPECT_EQ(*value["z"]->raw(), "1.50");
    value.set("z", OrderedJSON::scalar("2"));
    EXPECT_EQ(value.members()->at(0).value, OrderedJSON::scalar("2"));
    EXPECT_EQ(value.members()->at(2).value, OrderedJSON::scalar("true"));
    // A string with an escape JSON does not define survives, but has no decoded value.
    EXPECT_FALSE((*value["a"]->elements())[3].stringValue());
}

TEST(OrderedJSON, NormalisesOnlyWhitespaceAndKeyEscapes) {
    OrderedJSON value = OrderedJSON::parse("{\"\\u0041\":[1,{\"b\" :\"x\"}] , \"c\":\"\\u00e9\"}");
    EXPECT_EQ(value.serialized("    "), "{\n"
                                        "    \"A\": [\n"
                                        "        1,\n"
                                        "        {\n"
                                        "            \"b\": \"x\"\n"
                                        "        }\n"
                                        "    ],\n"
                                        "    \"c\": \"\\u00e9\"\n"
                                        "}");
    EXPECT_EQ(value["c"]->stringValue(), "é");
}

TEST(OrderedJSON, SerialisesWithATabUnit) {
    OrderedJSON value = OrderedJSON::object(
        {{"a", OrderedJSON::array()}, {"b", OrderedJSON::object({{"c", OrderedJSON::scalar("1")}})}});
    EXPECT_EQ(value.serialized("\t"), "{\n\t\"a\": [],\n\t\"b\": {\n\t\t\"c\": 1\n\t}\n}");
}

TEST(OrderedJSON, SetReplacesInPlaceRemovesAndAppends) {
    OrderedJSON value = OrderedJSON::parse(R"({"a": 1, "b": 2, "c": 3})");
    value.set("b", OrderedJSON::string("two"));
    value.set("a", std::nullopt);
    value.set("missing", std::nullopt);
    value.set("d", OrderedJSON::scalar("4"));
    EXPECT_EQ(value, OrderedJSON::parse(R"({"b": "two", "c": 3, "d": 4})"));

    OrderedJSON array = OrderedJSON::parse("[1]");
    array.set("a", OrderedJSON::scalar("1"));
    EXPECT_EQ(array, OrderedJSON::parse("[1]"));
    OrderedJSON scalar = OrderedJSON::scalar("1");
    scalar.set("a", OrderedJSON::scalar("1"));
    EXPECT_EQ(scalar, OrderedJSON::scalar("1"));
}

TEST(OrderedJSON, EqualityIsStructuralOverRawText) {
    EXPECT_NE(OrderedJSON::parse("1"), OrderedJSON::parse("1.0"));
    EXPECT_NE(OrderedJSON::parse(R"("\u0061")"), OrderedJSON::parse(R"("a")"));
    EXPECT_NE(OrderedJSON::parse(R"({"a":1,"b":2})"), OrderedJSON::parse(R"({"b":2,"a":1})"));
    EXPECT_NE(OrderedJSON::parse("[]"), OrderedJSON::parse("{}"));
    EXPECT_EQ(OrderedJSON::parse("[1, {\"a\": null}]"), OrderedJSON::parse("[1,{\"a\":null}]"));
}

TEST(OrderedJSON, StringEncodingEscapesOnlyWhatJSONNeeds) {
    EXPECT_EQ(*OrderedJSON::string("a/b \"q\" \\ é\n").raw(), R"("a/b \"q\" \\ é\n")");
    EXPECT_EQ(OrderedJSON::string("x\x01").stringValue(), "x\x01");
    EXPECT_EQ(*OrderedJSON::string("\xFF").raw(), "\"\""); // not UTF-8: the empty string
    EXPECT_FALSE(OrderedJSON::scalar("12").stringValue());
    EXPECT_EQ(OrderedJSON::parse(R"("\ud83d\ude00")").stringValue(), "\xF0\x9F\x98\x80");
    EXPECT_FALSE(OrderedJSON::parse(R"("\ud83d")").stringValue()); // a lone surrogate
}

TEST(OrderedJSON, DetectsTheIndentUnit) {
    EXPECT_EQ(OrderedJSON::detectIndent(R"({"a":{"b":1}})"), "  ");
    EXPECT_EQ(OrderedJSON::detectIndent("{\n\t\"a\": {\n\t\t\"b\": 1\n\t}\n}\n"), "\t");
    EXPECT_EQ(OrderedJSON::detectIndent("{\n\n    \"a\": 1\n}"), "    ");
    EXPECT_EQ(OrderedJSON::detectIndent("{\n \t\"a\": 1\n}"), " \t");
    EXPECT_EQ(OrderedJSON::detectIndent("{\r\n    \"a\": 1\r\n}\r\n"), "  "); // CR LF does not split
    EXPECT_EQ(OrderedJSON::detectIndent("{\n\"a\": 1\n}"), "  ");
}

TEST(OrderedJSON, RefusesDeepNestingInsteadOfOverflowing) {
    std::string ok(OrderedJSON::maxDepth, '[');
    ok += std::string(OrderedJSON::maxDepth, ']');
    EXPECT_NO_THROW(OrderedJSON::parse(ok));
    EXPECT_NO_THROW(JSONText::parse(ok));
    EXPECT_EQ(parseError("[" + ok + "]"), Kind::tooDeep);
    std::string deep(200000, '[');
    EXPECT_EQ(parseError(deep), Kind::tooDeep);
    std::string deepObjects;
    for (int i = 0; i < 100000; ++i)
        deepObjects += "{\"a\":";
    EXPECT_EQ(parseError(deepObjects), Kind::tooDeep);
    for (const std::string& text : {"[" + ok + "]", deep, deepObjects}) {
        try {
            JSONText::parse(text);
            ADD_FAILURE() << "read " << text.size() << " bytes";
        } catch (const OrderedJSON::ParseError& e) {
            EXPECT_EQ(e.kind(), Kind::tooDeep);
            EXPECT_NE(std::string(e.what()).find("1000 levels"), std::string::npos) << e.what();
        }
    }
}
