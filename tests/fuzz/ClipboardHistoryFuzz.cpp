// Feeds arbitrary bytes to the reader of "history.json". What it reads must write back and read
// again equal; every other input is refused with the decoder's own error, never a crash. The
// lenient read keeps what the strict one reads, and what it keeps is a sound history with a limit
// that keeps items. The kept text, the previews and the image names of what was read hold for any
// stored text too.
#include "FuzzCheck.h"

#include "KivroCore/Clipboard/ClipCapture.h"
#include "KivroCore/Clipboard/ClipboardHistory.h"
#include "KivroCore/Text/Unicode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kivro;
    const std::string_view bytes = fuzz::text(data, size);
    try {
        const ClipboardHistory history = ClipboardHistory::decode(bytes);
        FUZZ_CHECK(ClipboardHistory::decode(history.encode()) == history);
        for (const ClipItem& item : history.items) {
            FUZZ_CHECK(text::characterCount(item.preview()) <= ClipItem::maxPreviewCharacters);
            if (auto name = item.imageFileName())
                FUZZ_CHECK(name->find('/') == std::string::npos && name->size() == 40);
        }
        ClipboardHistory filtered = history;
        FUZZ_CHECK(filtered.filtered(" ").size() == history.items.size());
    } catch (const ClipboardDecodeError&) {
    }
    try {
        const SalvagedClipboardHistory salvaged = ClipboardHistory::salvage(bytes);
        const ClipboardHistory& history = salvaged.history;
        FUZZ_CHECK(ClipboardHistory::decode(history.encode()) == history);
        FUZZ_CHECK(history.limit >= 1 && history.limit <= ClipboardHistory::maxLimit);
        if (!salvaged.damaged)
            FUZZ_CHECK(ClipboardHistory::decode(bytes) == history);
    } catch (const ClipboardDecodeError&) {
    }
    const std::string kept = ClipCapture::keptText(bytes);
    FUZZ_CHECK(ClipCapture::repairedUtf8(kept) == kept);
    FUZZ_CHECK(text::characterCount(kept) <= ClipItem::maxTextCharacters);
    if (auto paths = ClipCapture::filePaths(bytes)) {
        FUZZ_CHECK(!paths->empty() && paths->front() == '/' && paths->find('\0') == std::string::npos);
        FUZZ_CHECK(text::characterCount(*paths) <= ClipItem::maxTextCharacters);
    }
    return 0;
}
