// Feeds arbitrary bytes to the reader of the system's table of locks (/proc/locks): it must never
// crash, and a holder it names is a positive process id.
#include "KivroCore/Support/FolderLock.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const unsigned long inode : {0ul, 131090ul, ~0ul})
        if (auto holder = kivro::FolderLock::holderIn(text, 0xfe, 1, inode); holder && *holder <= 0)
            std::abort();
    return 0;
}
