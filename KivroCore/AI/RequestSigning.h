#pragma once

#include "KivroCore/AI/InstallKey.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kivro::RequestSigning {

// SHA-256 of `bytes` as 64 lower-case hexadecimal digits.
std::string sha256Hex(std::string_view bytes);

// The exact text the install key signs: the method in upper case, the path as the caller gave it
// (with its leading "/", never the service root's own path), the timestamp in whole seconds since
// 1970 and the body's SHA-256, joined by line feeds with none after the last.
std::string canonical(std::string_view method, std::string_view path, std::int64_t timestamp,
                      std::string_view body);

// Standard base64 of the Ed25519 signature of the canonical text (88 characters).
std::string sign(const InstallKey& key, std::string_view method, std::string_view path,
                 std::int64_t timestamp, std::string_view body);

} // namespace kivro::RequestSigning
