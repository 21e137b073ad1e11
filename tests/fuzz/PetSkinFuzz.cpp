// A skin file someone shared: what decodes encodes to a document that decodes to the same skin,
// and encoding that again gives the same bytes.
#include "FuzzCheck.h"

#include "KivroCore/Mascot/PetSkin.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    using namespace kivro;
    std::optional<PetSkin> skin;
    try {
        skin = PetSkin::decode(fuzz::text(data, size));
    } catch (const PetSkin::ReadError&) {
        return 0;
    } catch (const PetSkin::SkinError&) {
        return 0;
    }
    std::string encoded;
    try {
        encoded = skin->encoded();
    } catch (const PetSkin::WriteError&) {
        return 0;
    }
    auto again = PetSkin::decode(encoded);
    FUZZ_CHECK(again == *skin);
    FUZZ_CHECK(again.encoded() == encoded);
    return 0;
}
