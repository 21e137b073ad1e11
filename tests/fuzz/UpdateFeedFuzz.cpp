// Feeds arbitrary bytes to the update feed and flags readers: they must never crash, and with a
// fixed key a random signature never passes.
#include "FuzzCheck.h"
#include "KivroCore/Support/DesktopEntry.h"
#include "KivroCore/Updates/UpdateFeed.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input = kivro::fuzz::text(data, size);
    const std::size_t split = input.find('\n');
    const std::string_view body = input.substr(0, split);
    const std::string_view signature =
        split == std::string_view::npos ? std::string_view() : input.substr(split + 1);
    kivro::updates::PublicKey key{};
    key.fill(7);
    FUZZ_CHECK(!kivro::updates::readFeed(body, signature, key));
    (void)kivro::updates::readMediaRemote(input);
    if (auto parts = kivro::updates::dottedNumbers(body))
        FUZZ_CHECK(!parts->empty());
    (void)kivro::DesktopEntry::autostartEnabled(input);
    return 0;
}
