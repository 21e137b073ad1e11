// Feeds arbitrary bytes to the reader of "history.journal", as a journal replayed over a small
// history. A line that reads as a change writes back as one that reads the same; replaying never
// crashes, keeps the history within its limit unless pins hold it over, and replaying the same
// changes again leaves it as the first replay did.
#include "FuzzCheck.h"

#include "KivroCore/Clipboard/ClipboardHistory.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kivro;
    const std::string_view bytes = fuzz::text(data, size);
    std::vector<ClipboardChange> changes;
    for (std::size_t start = 0; start <= bytes.size();) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string_view::npos)
            end = bytes.size();
        if (auto change = ClipboardChange::decode(bytes.substr(start, end - start))) {
            const auto again = ClipboardChange::decode(change->encode());
            FUZZ_CHECK(again.has_value() && again->encode() == change->encode());
            changes.push_back(std::move(*change));
        }
        start = end + 1;
    }
    ClipboardHistory history;
    history.limit = 3;
    for (int i = 0; i < 2; ++i) {
        ClipItem item;
        item.id = i ? "A2C5B0F4-8C1E-4A53-9F34-0D1C2E3F4A5B" : "0D1C2E3F-8C1E-4A53-9F34-A2C5B0F44A5B";
        item.text = "seed " + std::to_string(i);
        item.pinned = i == 1;
        history.items.push_back(item);
    }
    ClipboardHistory once = history;
    once.apply(changes);
    std::size_t pinned = 0;
    for (const ClipItem& item : once.items)
        pinned += item.pinned;
    FUZZ_CHECK(static_cast<long long>(once.items.size()) <= std::max<long long>(once.limit, pinned + 1));
    ClipboardHistory twice = once;
    twice.apply(changes);
    FUZZ_CHECK(twice == once);
    return 0;
}
