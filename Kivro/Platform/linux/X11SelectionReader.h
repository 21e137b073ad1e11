#pragma once

#include <QByteArray>

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

using Contents = std::vector<std::pair<std::string, QByteArray>>;
// Every data format on the CLIPBOARD selection with its bytes, as Qt names them (text from the X
// string targets as "text/plain"), without the selection protocol's own targets; formats the owner
// refuses or leaves empty are left out. An empty list when there is no owner; nothing when the
// owner lets `seconds` pass without answering one request, as then not all of it could be kept.
// Blocks until then.
std::optional<Contents> readAll(double seconds);

} // namespace kivro::X11SelectionReader
