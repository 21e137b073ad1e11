#pragma once

#include <ostream>
#include <string>

namespace kivro {

// One event of a server-sent event stream.
struct SSEEvent {
    // "message" when the block named none.
    std::string event = "message";
    // The block's data lines joined by single line feeds.
    std::string data;

    bool operator==(const SSEEvent&) const = default;
};

inline void PrintTo(const SSEEvent& e, std::ostream* os) {
    *os << "{" << e.event << ": \"" << e.data << "\"}";
}

} // namespace kivro
