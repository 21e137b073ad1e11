#pragma once

#include "KivroCore/AI/SSEEvent.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kivro {

// Turns the text of an event stream, fed in pieces of any size, into its complete events.
// A line ends at a line feed, optionally preceded by one carriage return (a carriage return
// elsewhere is ordinary text); a blank line ends a block. Pure: one parser per answer.
class SSEParser final {
public:
    // Returns the events this piece completed, in order (often none).
    std::vector<SSEEvent> feed(std::string_view piece);

private:
    void takeLine(std::string_view line, std::vector<SSEEvent>& out);

    std::string m_buffer;
    // Bytes of m_buffer already known to hold no line feed; each byte is looked at once.
    std::size_t m_scanned = 0;
    std::string m_event = "message";
    std::vector<std::string> m_data;
};

} // namespace kivro
