#pragma once

#include <string>
#include <string_view>

namespace kivro::text {

// The text without control characters, so that captured text shown again in a terminal cannot
// move its cursor, retitle its window or clear its screen. Terminal escape sequences (CSI, OSC,
// DCS and the like, in their ESC and their one-character C1 forms) go whole; every other C0 and
// C1 control and DEL goes too, except tab and line feed. A carriage return, vertical tab, form
// feed or next-line character ends a line, so it becomes a line feed (a CR LF pair becomes one).
// Bytes that are not UTF-8 are kept as they are.
std::string strippingControls(std::string_view utf8);

} // namespace kivro::text
