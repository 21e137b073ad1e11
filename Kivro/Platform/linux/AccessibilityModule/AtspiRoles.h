#pragma once

#include <atspi/atspi.h>

#include <string>
#include <string_view>

namespace kivro {

// An AT-SPI role as the rules name it: the "AX..." role and subrole of the other platform, so the
// walk and field rules see one vocabulary.
struct MappedRole {
    std::string role;
    std::string subrole; // empty, or "AXSecureTextField" for a password field

    bool operator==(const MappedRole&) const = default;
};

// `multiLine` and `editable` are the element's states; `xmlRoles` its "xml-roles" object
// attribute (web content says "searchbox" there).
MappedRole mapAtspiRole(AtspiRole role, bool multiLine, bool editable, std::string_view xmlRoles);

} // namespace kivro
