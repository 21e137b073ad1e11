#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

// A property a fuzz target checks on every input: a failure prints what broke and aborts, which
// libFuzzer reports as a finding and the corpus replay as a failed test.
#define FUZZ_CHECK(condition)                                                                                \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);               \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (false)

namespace kivro::fuzz {

inline std::string_view text(const unsigned char* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

} // namespace kivro::fuzz
