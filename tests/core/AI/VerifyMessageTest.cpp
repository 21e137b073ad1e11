#include "KivroCore/AI/VerifyMessage.h"

#include <gtest/gtest.h>

using namespace kivro;

namespace {

struct MessageCase {
    const char* name;
    std::string json;
    std::optional<std::string> token;
};

void PrintTo(const MessageCase& c, std::ostream* os) {
    *os << c.name;
}

class VerifyMessages : public ::testing::TestWithParam<MessageCase> {};

TEST_P(VerifyMessages, OnlyAShortNonEmptyStringIsAToken) {
    EXPECT_EQ(VerifyMessage::token(GetParam().json), GetParam().token);
}

const std::string k8K(8192, 't');

INSTANTIATE_TEST_SUITE_P(Table, VerifyMessages,
                         ::testing::Values(MessageCase{"string", "\"0.abc-DEF_123\"", "0.abc-DEF_123"},
                                           MessageCase{"escaped_string", "\"a\\u00e9\\n\"", "a\xc3\xa9\n"},
                                           MessageCase{"exactly_8k", "\"" + k8K + "\"", k8K},
                                           MessageCase{"over_8k", "\"" + k8K + "t\"", std::nullopt},
                                           MessageCase{"empty_string", "\"\"", std::nullopt},
                                           MessageCase{"number", "42", std::nullopt},
                                           MessageCase{"object", "{\"token\":\"x\"}", std::nullopt},
                                           MessageCase{"array", "[\"x\"]", std::nullopt},
                                           MessageCase{"null", "null", std::nullopt},
                                           MessageCase{"nothing", "", std::nullopt},
                                           MessageCase{"broken", "\"unterminated", std::nullopt},
                                           MessageCase{"trailing_garbage", "\"x\" \"y\"", std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
