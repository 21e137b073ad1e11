#include "KivroCore/AI/SSEParser.h"

#include "KivroCore/Text/Unicode.h"

#include <unicode/uchar.h>

#include <algorithm>

namespace kivro {

namespace {

bool startsWith(std::string_view line, std::string_view prefix) {
    return line.substr(0, prefix.size()) == prefix;
}

// Spaces, tabs and the other horizontal spaces, at both ends.
std::string trimmedHorizontalSpace(std::string_view text) {
    return std::string(kivro::text::trimmedWhere(text, [](UChar32 c) { return u_isblank(c) != 0; }));
}

std::string joinedLines(const std::vector<std::string>& lines) {
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            out += '\n';
        out += lines[i];
    }
    return out;
}

} // namespace

std::vector<SSEEvent> SSEParser::feed(std::string_view piece) {
    std::vector<SSEEvent> events;
    m_buffer.append(piece);
    std::size_t lineStart = 0;
    while (true) {
        const std::size_t lineFeed = m_buffer.find('\n', std::max(lineStart, m_scanned));
        if (lineFeed == std::string::npos)
            break;
        std::size_t lineEnd = lineFeed;
        if (lineEnd > lineStart && m_buffer[lineEnd - 1] == '\r')
            --lineEnd;
        takeLine(std::string_view(m_buffer).substr(lineStart, lineEnd - lineStart), events);
        lineStart = lineFeed + 1;
    }
    // Only the unfinished last line stays; dropping the consumed lines at once keeps each call
    // linear in what it was given.
    m_buffer.erase(0, lineStart);
    m_scanned = m_buffer.size();
    return events;
}

void SSEParser::takeLine(std::string_view line, std::vector<SSEEvent>& out) {
    if (line.empty()) {
        if (!m_data.empty())
            out.push_back(SSEEvent{m_event, joinedLines(m_data)});
        m_event = "message";
        m_data.clear();
        return;
    }
    if (line.front() == ':')
        return;
    if (startsWith(line, "event:")) {
        m_event = trimmedHorizontalSpace(line.substr(6));
        return;
    }
    if (startsWith(line, "data:")) {
        std::string_view value = line.substr(5);
        if (!value.empty() && value.front() == ' ')
            value.remove_prefix(1);
        m_data.emplace_back(value);
    }
}

} // namespace kivro
