#include "KivroCore/Memory/Knowledge/ExtractionFilter.h"

#include <gtest/gtest.h>

using namespace kivro;
using Kind = CaptureAppKind;

namespace {

TEST(ExtractionFilter, JudgesChunksByAppKindDomainAndText) {
    struct Case {
        Kind kind;
        std::optional<std::string> domain;
        const char* text;
        bool candidate;
    };
    const Case cases[] = {
        {Kind::messaging, {}, "ok", true},
        {Kind::mail, {}, "Quarterly newsletter", true},
        {Kind::browser, "news.example.org", "Pay now", false},
        {Kind::browser, "dropbox.com", "Please sign the invoice", false}, // holds "x.com"
        {Kind::browser, "linkedin.com", "Can you endorse me?", true},
        {Kind::browser, "linkedin.com/feed", "Can you endorse me?", false},
        {Kind::browser, {}, "Your cart: 2 items", true},
        {Kind::browser, {}, "Order #1234 shipped", false},
        {Kind::browser, {}, "Can you review this by Friday?", true},
        {Kind::browser, {}, "Due by friday", true},
        {Kind::browser, {}, "by friday", true},
        {Kind::code, {}, "fixme: remove", false},
        {Kind::code, {}, "// TODO: remove", true},
        {Kind::terminal, {}, "todo: remove", false},
        {Kind::generic, {}, "please find attached", true},
        {Kind::generic, {}, "pleased to meet you", false},
        {Kind::generic, {}, "Submit your application", true},
        {Kind::generic, {}, "I'LL send it tonight", true},
        {Kind::generic, {}, "Don't forget the keys", true},
        {Kind::generic, {}, "The weather is fine", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExtractionFilter::isCandidate(c.kind, c.domain, c.text), c.candidate)
            << toString(c.kind) << " " << c.domain.value_or("-") << " '" << c.text << "'";
}

TEST(ExtractionFilter, FlowPhrasesAreFoundInTheLowerCasedText) {
    EXPECT_TRUE(ExtractionFilter::hasFlow("PROCEED TO PAY"));
    EXPECT_TRUE(ExtractionFilter::hasFlow("Confirm Your booking"));
    EXPECT_FALSE(ExtractionFilter::hasFlow("Nothing to do here"));
}

} // namespace
