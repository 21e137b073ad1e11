#pragma once

#include "KivroCore/Clipboard/ClipItem.h"

#include <optional>
#include <string>
#include <string_view>

namespace kivro::ClipCapture {

// The POSIX paths of a "text/uri-list", joined with "\n", when it names at least one URL and every
// URL is a local "file:" one; nothing otherwise (web addresses are text, not files). Like a copied
// text, what is kept holds at most ClipItem::maxTextCharacters characters: the first paths that fit
// whole (a single first path longer than that is cut to it).
std::optional<std::string> filePaths(std::string_view uriList);

// What a copied string is: nothing when it is blank, a link when it is one web address (http or
// https, any letter case) with at most white space around it, else text.
std::optional<ClipItem::Kind> textKind(std::string_view text);

// An http or https address with nothing else: no white space or control characters anywhere.
bool isWebAddress(std::string_view text);

// The copied string as kept: invalid UTF-8 replaced, cut to its first 50,000 characters. Only a
// window of the start is examined, so a copy of 100 MB costs what its head costs.
std::string keptText(std::string_view raw);

// `bytes` with every invalid UTF-8 sequence replaced by U+FFFD.
std::string repairedUtf8(std::string_view bytes);

} // namespace kivro::ClipCapture
