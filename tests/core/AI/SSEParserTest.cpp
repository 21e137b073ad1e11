#include "KivroCore/AI/SSEParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kivro;

namespace {

struct StreamCase {
    const char* name;
    std::string stream; // LF line ends
    std::vector<SSEEvent> events;
};

void PrintTo(const StreamCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<SSEEvent> feedAll(SSEParser& parser, const std::vector<std::string>& pieces) {
    std::vector<SSEEvent> out;
    for (const auto& piece : pieces)
        for (auto& e : parser.feed(piece))
            out.push_back(std::move(e));
    return out;
}

std::string withCRLF(const std::string& lf) {
    std::string out;
    for (char c : lf) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

class SSEStream : public ::testing::TestWithParam<StreamCase> {};

} // namespace

TEST_P(SSEStream, GivesTheSameEventsHoweverTheBytesAreSplit) {
    for (const std::string& stream : {GetParam().stream, withCRLF(GetParam().stream)}) {
        SCOPED_TRACE(stream == GetParam().stream ? "LF" : "CRLF");
        {
            SSEParser parser;
            EXPECT_EQ(feedAll(parser, {stream}), GetParam().events) << "whole";
        }
        for (std::size_t cut = 1; cut < stream.size(); ++cut) {
            SSEParser parser;
            EXPECT_EQ(feedAll(parser, {stream.substr(0, cut), stream.substr(cut)}), GetParam().events)
                << "split at byte " << cut;
        }
        std::vector<std::string> bytes;
        for (char c : stream)
            bytes.emplace_back(1, c);
        SSEParser parser;
        EXPECT_EQ(feedAll(parser, bytes), GetParam().events) << "one byte at a time";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Streams, SSEStream,
    ::testing::Values(
        StreamCase{
            "NamedEvent", "event: delta\ndata: {\"text\":\"Hi\"}\n\n", {{"delta", "{\"text\":\"Hi\"}"}}},
        StreamCase{"TwoDataLinesJoined", "data: one\ndata: two\n\n", {{"message", "one\ntwo"}}},
        StreamCase{"OneSpaceRemovedAfterColon",
                   "data:x\n\ndata: x\n\ndata:  x\n\n",
                   {{"message", "x"}, {"message", "x"}, {"message", " x"}}},
        StreamCase{"EventNameTrimmed", "event:   delta \t \ndata: a\n\n", {{"delta", "a"}}},
        StreamCase{"EventNameTrimmedOfNoBreakSpace",
                   "event:\xC2\xA0"
                   "delta\xE2\x80\x83\ndata: a\n\n",
                   {{"delta", "a"}}},
        StreamCase{"NameResetAfterEachBlock",
                   "event: delta\ndata: a\n\nevent: ping\n\ndata: b\n\n",
                   {{"delta", "a"}, {"message", "b"}}},
        StreamCase{"CommentsAndOtherFieldsIgnored",
                   ": keep-alive\nid: 7\nretry: 100\ndata\nevent\nData: x\nEVENT: y\nhello\ndata: a\n\n",
                   {{"message", "a"}}},
        StreamCase{"EmptyDataLineCounts", "data:\n\ndata\n\n", {{"message", ""}}},
        StreamCase{"CarriageReturnInsideLineStays", "data: a\rb\n\n", {{"message", "a\rb"}}},
        StreamCase{"ExtraBlankLinesGiveNothing", "\n\n\ndata: a\n\n\n\n", {{"message", "a"}}},
        StreamCase{"UnfinishedBlockGivesNothing", "data: a\n", {}},
        StreamCase{"UnfinishedLineGivesNothing", "data: a\n\ndata: b", {{"message", "a"}}},
        StreamCase{"AnswerWithErrorMidway",
                   "event: delta\ndata: {\"text\":\"One\"}\n\n"
                   "event: error\n : not a field\ndata: {\"message\":\"Busy\"}\n\n"
                   "event: delta\ndata: {\"text\":\"Two\"}\n\n",
                   {{"delta", "{\"text\":\"One\"}"},
                    {"error", "{\"message\":\"Busy\"}"},
                    {"delta", "{\"text\":\"Two\"}"}}},
        StreamCase{"MultiLineData",
                   "event: delta\ndata: {\"text\":\ndata: \"Hi\"}\n\nevent: done\ndata: {}\n\n",
                   {{"delta", "{\"text\":\n\"Hi\"}"}, {"done", "{}"}}}));

TEST(SSEParser, ReturnsEachEventFromTheCallThatCompletesIt) {
    SSEParser parser;
    EXPECT_TRUE(parser.feed("event: delta\n").empty());
    EXPECT_TRUE(parser.feed("data: {\"text\":\"Hi\"}\n").empty());
    EXPECT_EQ(parser.feed("\n"), (std::vector<SSEEvent>{{"delta", "{\"text\":\"Hi\"}"}}));

    EXPECT_TRUE(parser.feed("data: hel").empty());
    EXPECT_TRUE(parser.feed("lo").empty());
    EXPECT_TRUE(parser.feed("\r").empty());
    EXPECT_TRUE(parser.feed("\n").empty());
    EXPECT_EQ(parser.feed("\r\nevent: done\ndata: x\n\nda"),
              (std::vector<SSEEvent>{{"message", "hello"}, {"done", "x"}}));
}

TEST(SSEParser, KeepsAVeryLongLineWhole) {
    const std::string big(1 << 20, 'x');
    SSEParser parser;
    for (std::size_t i = 0; i < big.size(); i += 4096)
        EXPECT_TRUE(parser.feed((i == 0 ? "data: " : "") + big.substr(i, 4096)).empty());
    EXPECT_EQ(parser.feed("\n\n"), (std::vector<SSEEvent>{{"message", big}}));
}
