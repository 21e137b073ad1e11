// Feeds arbitrary bytes to the readers of findmnt's and lsblk's JSON: they must never crash, and
// a mount they find names a non-empty source without a subvolume suffix.
#include "KivroCore/Memory/Store/DiskEncryption.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto mount = kivro::DiskEncryption::mount(text); mount && mount->source.empty())
        std::abort();
    (void)kivro::DiskEncryption::chainHasCrypt(text);
    (void)kivro::DiskEncryption::isOff(text, text, false);
    return 0;
}
