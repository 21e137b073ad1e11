// The pet's genome as read from settings.json, which a hand edit may leave in any state: what
// decodes encodes to a text that decodes to the same genome, and encoding that again gives the
// same bytes. What does not decode says why.
#include "FuzzCheck.h"

#include "KivroCore/Mascot/PetGenome.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    using namespace kivro;
    const auto genome = PetGenome::decode(fuzz::text(data, size));
    if (!genome) {
        FUZZ_CHECK(!genome.error().empty());
        return 0;
    }
    const std::string encoded = genome->encoded();
    const auto again = PetGenome::decode(encoded);
    FUZZ_CHECK(again && *again == *genome);
    FUZZ_CHECK(again->encoded() == encoded);
    (void)genome->rarity();
    return 0;
}
