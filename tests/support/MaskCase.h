#pragma once

#include <ostream>
#include <string>

namespace kivro::test {

// One row of a masking table: a text and what the redactor makes of it, named in the test's name.
struct MaskCase {
    const char* name;
    std::string input;
    std::string expected;
};

inline void PrintTo(const MaskCase& c, std::ostream* os) {
    *os << c.name;
}

} // namespace kivro::test
