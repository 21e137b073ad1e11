#pragma once

#include <QByteArray>

#include <optional>
#include <string_view>

namespace kivro::X11SelectionReader {

// The bytes of `target` (a MIME type) on the CLIPBOARD selection, read on a display connection of
// its own, also when the owner hands them over in pieces (INCR), so a large copy crosses the
// display on whatever thread calls this. Nothing when there is no display or owner, when the owner
// refuses the target or has no bytes, or when it lets `seconds` pass without sending more. Blocks
// until then.
std::optional<QByteArray> read(std::string_view target, double seconds);

} // namespace kivro::X11SelectionReader
