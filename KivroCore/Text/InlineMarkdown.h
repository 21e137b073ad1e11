#pragma once

#include <string>
#include <string_view>

namespace kivro::text {

// An AI answer's inline Markdown as the rich text of a label: bold, italics, code spans and links
// are formatted, everything else is shown as written. Every character of the input is escaped, so
// no HTML of the input passes; only http and https links become links (others stay text). Line
// breaks become <br>. Linear in the input's length.
std::string inlineMarkdownToHtml(std::string_view markdown);

} // namespace kivro::text
