// An AI service's event stream: the events of the text fed whole must be those of the same text
// fed in pieces, wherever the pieces are cut (the first byte picks the cuts).
#include "FuzzCheck.h"

#include "KivroCore/AI/SSEParser.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    using namespace kivro;
    if (size == 0)
        return 0;
    const unsigned step = data[0] % 7 + 1;
    auto text = fuzz::text(data + 1, size - 1);

    SSEParser whole;
    auto expected = whole.feed(text);

    SSEParser pieces;
    std::vector<SSEEvent> got;
    std::size_t at = 0, n = 0;
    while (at < text.size()) {
        // Cut lengths cycle through 1..step, so cuts land inside "\r\n" and between blocks.
        std::size_t length = std::min<std::size_t>(n++ % step + 1, text.size() - at);
        for (auto& event : pieces.feed(text.substr(at, length)))
            got.push_back(std::move(event));
        at += length;
    }
    FUZZ_CHECK(got == expected);
    return 0;
}
