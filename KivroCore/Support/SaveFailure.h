#pragma once

#include <string>

namespace kivro {

// Why something the user gave could not be kept on disk, told apart the way the user can act on
// it: a full disk, a read-only one, a folder Kivro may not write, or anything else.
struct SaveFailure {
    enum class Kind { diskFull, readOnly, notAllowed, other };

    Kind kind = Kind::other;
    // The system's own words, for the log.
    std::string detail;

    // From the error number a failed write left (ENOSPC, EROFS, EACCES, ...).
    static SaveFailure fromErrno(int errorNumber, std::string detail);

    // The cause in a few words, to end a sentence: "the disk is full".
    std::string reason() const;

    bool operator==(const SaveFailure&) const = default;
};

} // namespace kivro
