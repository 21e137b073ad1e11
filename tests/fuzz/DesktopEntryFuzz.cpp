// Feeds arbitrary files to the desktop-entry reader: it must never crash, a name it gives is one
// line of at most 256 bytes and an icon one line of at most 4096.
#include "KivroCore/Support/DesktopEntry.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto name = kivro::DesktopEntry::name(std::string_view(reinterpret_cast<const char*>(data), size));
    if (name && (name->empty() || name->size() > 256 || name->find('\n') != std::string::npos))
        std::abort();
    auto icon = kivro::DesktopEntry::icon(std::string_view(reinterpret_cast<const char*>(data), size));
    if (icon && (icon->empty() || icon->size() > 4096 || icon->find('\n') != std::string::npos))
        std::abort();
    return 0;
}
