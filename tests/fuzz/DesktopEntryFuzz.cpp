// Feeds arbitrary files to the desktop-entry reader: it must never crash, and a name it gives is
// one line of at most 256 bytes.
#include "KivroCore/Support/DesktopEntry.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto name = kivro::DesktopEntry::name(std::string_view(reinterpret_cast<const char*>(data), size));
    if (name && (name->empty() || name->size() > 256 || name->find('\n') != std::string::npos))
        std::abort();
    return 0;
}
