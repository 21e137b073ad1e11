// Feeds arbitrary bytes to the stored shelf's reader and, as URLs, to the shelf itself. What the
// reader keeps must write back and read again unchanged; adding never grows the shelf past its
// capacity and every kept item names a local file.
#include "KivroCore/Shelf/FileURL.h"
#include "KivroCore/Shelf/Shelf.h"

#include <cstdlib>

namespace {
// Dates pass through a floating-point offset on the way, so they are left out of the comparison.
bool sameFiles(const kivro::Shelf& a, const kivro::Shelf& b) {
    if (a.items.size() != b.items.size())
        return false;
    for (std::size_t i = 0; i < a.items.size(); ++i)
        if (a.items[i].id != b.items[i].id || a.items[i].url != b.items[i].url)
            return false;
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kivro;
    std::string_view bytes(reinterpret_cast<const char*>(data), size);

    try {
        Shelf shelf = Shelf::decode(bytes);
        if (!sameFiles(Shelf::decode(shelf.encode()), shelf))
            std::abort();
    } catch (const ShelfDecodeError&) {
    }

    std::vector<std::string> urls;
    std::size_t start = 0;
    while (start <= bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string_view::npos)
            end = bytes.size();
        urls.emplace_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    Shelf shelf;
    shelf.add(urls, dates::fromReferenceSeconds(1));
    if (shelf.items.size() > Shelf::capacity)
        std::abort();
    for (const ShelfItem& item : shelf.items)
        if (!fileurl::path(item.url))
            std::abort();
    if (!sameFiles(Shelf::decode(shelf.encode()), shelf))
        std::abort();
    return 0;
}
