#include "KivroCore/Memory/Capture/GenericParser.h"

#include "KivroCore/Text/BidiMarks.h"
#include "KivroCore/Text/Unicode.h"

#include <unicode/uchar.h>

namespace kivro {

const std::set<std::string, std::less<>>& GenericParser::textRoles() {
    static const std::set<std::string, std::less<>> roles{"AXStaticText", "AXHeading", "AXTextArea", "AXCell",
                                                          "AXLink"};
    return roles;
}

namespace {

bool isLineBreak(UChar32 c) {
    return c == 0x0A || c == 0x0B || c == 0x0C || c == 0x0D || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// Spaces and tabs: the space separators and U+0009.
bool isSpaceOrTab(UChar32 c) {
    return c == 0x09 || u_charType(c) == U_SPACE_SEPARATOR;
}

icu::UnicodeString trimmedSpaces(const icu::UnicodeString& s) {
    int32_t start = 0;
    int32_t end = s.length();
    while (start < end && isSpaceOrTab(s.char32At(start)))
        start = s.moveIndex32(start, 1);
    while (end > start) {
        int32_t previous = s.moveIndex32(end, -1);
        if (!isSpaceOrTab(s.char32At(previous)))
            break;
        end = previous;
    }
    return s.tempSubString(start, end - start);
}

// Adds the line unless it is shorter than 2 characters or repeats the last one.
void addLine(std::vector<std::string>& out, std::string line) {
    if (text::characterCount(line) >= 2 && (out.empty() || out.back() != line))
        out.push_back(std::move(line));
}

} // namespace

std::vector<std::string> GenericParser::lines(const std::vector<AXNode>& nodes) {
    std::vector<std::string> out;
    for (const auto& node : nodes) {
        if (!textRoles().contains(node.role) || node.subrole == "AXSecureTextField")
            continue;
        icu::UnicodeString text = text::toUnicode(node.text);
        int32_t start = 0;
        const int32_t length = text.length();
        while (start <= length) {
            int32_t end = start;
            while (end < length && !isLineBreak(text.char32At(end)))
                end = text.moveIndex32(end, 1);
            if (end > start)
                addLine(out, text::toUtf8(trimmedSpaces(text.tempSubString(start, end - start))));
            start = end + 1;
        }
    }
    return out;
}

std::vector<std::string> GenericParser::shown(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const auto& line : lines)
        addLine(out, text::toUtf8(trimmedSpaces(text::toUnicode(text::strippingBidiMarks(line)))));
    return out;
}

} // namespace kivro
