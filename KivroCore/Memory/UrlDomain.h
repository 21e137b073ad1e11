#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kivro {

// The web domain of an address as segments keep it: the host in lower case, without one leading
// "www."; nothing for text that is no absolute address with a host.
std::optional<std::string> urlDomain(std::string_view url);

} // namespace kivro
