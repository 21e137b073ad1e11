#include "KivroCore/Support/SaveFailure.h"

#include <cerrno>
#include <cstring>

namespace kivro {

SaveFailure SaveFailure::fromErrno(int errorNumber, std::string detail) {
    Kind kind = Kind::other;
    switch (errorNumber) {
    case ENOSPC:
    case EDQUOT:
        kind = Kind::diskFull;
        break;
    case EROFS:
        kind = Kind::readOnly;
        break;
    case EACCES:
    case EPERM:
        kind = Kind::notAllowed;
        break;
    default:
        break;
    }
    if (detail.empty())
        detail = std::strerror(errorNumber);
    return {kind, std::move(detail)};
}

std::string SaveFailure::reason() const {
    switch (kind) {
    case Kind::diskFull:
        return "the disk is full";
    case Kind::readOnly:
        return "the disk is read-only";
    case Kind::notAllowed:
        return "Kivro isn't allowed to write there";
    case Kind::other:
        break;
    }
    return "the system reported: " + detail;
}

} // namespace kivro
