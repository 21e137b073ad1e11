// Feeds arbitrary agent-socket lines through the hub's reading of them: the split into source and
// body, the hook JSON and the session tracker, with expiry, checking the tracker's invariants.
#include "AgentLineReplay.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kivro::fuzz::replayAgentLine(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
