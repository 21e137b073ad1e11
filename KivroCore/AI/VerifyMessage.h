#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kivro {

// What the human-check page posts: the JSON text of the message body. Only a non-empty string of
// at most 8 KB is a token; any other body (a number, an object, null, broken JSON) is nothing.
class VerifyMessage final {
public:
    static constexpr std::size_t kMaxTokenBytes = 8192;

    static std::optional<std::string> token(std::string_view json);
};

} // namespace kivro
