#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kivro::DiskEncryption {

// Where a folder lives, as `findmnt -J -T <folder> -o SOURCE,FSTYPE` reports it.
struct Mount {
    std::string source; // the block device, without a btrfs subvolume suffix ("/dev/sda2")
    std::string fstype;
    bool operator==(const Mount&) const = default;
};

// The one file system of findmnt's JSON; nothing for anything else.
std::optional<Mount> mount(std::string_view findmntJson);

// Whether the device warrants asking lsblk: a device node under /dev on a file system that does
// not encrypt by itself (tmpfs, overlay, network shares and ecryptfs never do).
bool needsChain(const Mount& mount);

// Whether `lsblk -J -s -o NAME,TYPE <device>` shows a "crypt" device anywhere in the chain under
// the device; nothing when the JSON is not lsblk's.
std::optional<bool> chainHasCrypt(std::string_view lsblkJson);

// The warning rule: shown only for a block device without encryption in its chain, on a file
// system that is not ecryptfs, for a folder fscrypt does not encrypt. A missing tool (nothing),
// no block device or output that is not the expected JSON shows no warning.
bool isOff(std::optional<std::string_view> findmntJson, std::optional<std::string_view> lsblkJson,
           bool folderEncrypted);

} // namespace kivro::DiskEncryption
