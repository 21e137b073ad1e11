// The pet's record as read from settings.json, which a hand edit may leave in any state: what
// decodes encodes to a text that decodes to the same record (its hatching time to within the
// rounding of seconds since 2001), and the level and stage read from any counters. What does not
// decode says why.
#include "FuzzCheck.h"

#include "KivroCore/Mascot/MascotStats.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    using namespace kivro;
    const auto stats = MascotStats::decode(fuzz::text(data, size));
    if (!stats) {
        FUZZ_CHECK(!stats.error().empty());
        return 0;
    }
    const std::string encoded = stats->encoded();
    auto again = MascotStats::decode(encoded);
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(again->hatched.has_value() == stats->hatched.has_value());
    if (stats->hatched) {
        const double before = dates::referenceSeconds(*stats->hatched);
        const double after = dates::referenceSeconds(*again->hatched);
        FUZZ_CHECK(before == after || std::fabs(before - after) <= 1e-6 * std::max(1.0, std::fabs(before)));
        again->hatched = stats->hatched;
    }
    FUZZ_CHECK(*again == *stats);
    FUZZ_CHECK(stats->level() >= 1);
    const double progress = stats->levelProgress();
    FUZZ_CHECK(progress >= 0 && progress < 1);
    FUZZ_CHECK(stats->stage() >= 0 && stats->stage() <= 2);
    return 0;
}
