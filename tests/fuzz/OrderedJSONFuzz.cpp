// Other programs' JSON settings: what parses writes back to text that parses to the same value,
// with either indent unit.
#include "FuzzCheck.h"

#include "KivroCore/Agents/JSONSettingsFile.h"
#include "KivroCore/Agents/OrderedJSON.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    using namespace kivro;
    auto text = fuzz::text(data, size);
    std::optional<OrderedJSON> value;
    try {
        value = OrderedJSON::parse(text);
    } catch (const OrderedJSON::ParseError&) {
        return 0;
    }
    for (std::string_view indent : {"  ", "\t"}) {
        auto written = value->serialized(indent);
        FUZZ_CHECK(OrderedJSON::parse(written) == *value);
        FUZZ_CHECK(OrderedJSON::parse(written).serialized(indent) == written);
    }
    (void)OrderedJSON::detectIndent(text);
    try {
        auto file = JSONSettingsFile::read(text);
        FUZZ_CHECK(JSONSettingsFile::read(file.bytes()).root == file.root);
    } catch (const OrderedJSON::ParseError&) {
        FUZZ_CHECK(!isValidUtf8(text));
    }
    return 0;
}
