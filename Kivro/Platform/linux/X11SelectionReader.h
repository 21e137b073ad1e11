#pragma once

#include <QByteArray>

#include <atomic>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kivro::X11SelectionReader {

// The bytes of `target` (a MIME type) on the CLIPBOARD selection, read on a display connection of
// its own, also when the owner hands them over in pieces (INCR), so a large copy crosses the
// display on whatever thread calls this. Nothing when there is no display or owner, when the owner
// refuses the target or has no bytes, or when it lets `seconds` pass without sending more. Blocks
// until then.
std::optional<QByteArray> read(std::string_view target, double seconds);

// The bytes of `target` of the one copy that `owner` made at `time` (as XFixes told of it), read
// the same way. An owner busy handing its copy to another reader may drop the request: while the
// copy is still on the clipboard it is asked again, and waited for without end. Nothing once
// another copy replaced it or its owner went, when the owner refuses the target or has no bytes,
// or once `cancelled` is set.
std::optional<QByteArray> readCopy(std::string_view target, std::uint32_t owner, std::uint32_t time,
                                   const std::atomic<bool>& cancelled);

} // namespace kivro::X11SelectionReader
