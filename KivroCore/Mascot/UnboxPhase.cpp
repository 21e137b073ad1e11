#include "KivroCore/Mascot/UnboxPhase.h"

#include "KivroCore/Mascot/Species.h"

#include <algorithm>
#include <cmath>

namespace kivro {

namespace {
double clamp01(double x) {
    return std::min(std::max(x, 0.0), 1.0);
}
} // namespace

UnboxPhase UnboxPhase::at(double elapsed, double t) {
    UnboxPhase phase;
    const double b = elapsed;
    if (!(b >= 0)) {
        // Closed: the box rattles in bursts while sin(1.3 t) is positive; the pet is not seen.
        phase.boxAngle = std::max(std::sin(1.3 * t), 0.0) * std::sin(9 * t) * 0.05;
        return phase;
    }
    phase.boxAngle = b < 0.6 ? std::sin(60 * b) * 0.04 : 0;
    phase.flaps = std::min(b / 0.6, 1.0);
    phase.rise = clamp01((b - 0.7) / 0.8);
    const double boot = clamp01((b - 1.5) / 2.3);
    phase.boot = boot >= 1 ? std::nullopt : std::optional<double>(boot);
    phase.fade = clamp01((b - 3.3) * 2);
    phase.boxOpacity = 1 - phase.fade;
    phase.petDrop = 45 * phase.fade;
    phase.petOpacity = b < 0.6 ? 0 : 1;
    phase.liveMood = !phase.boot.has_value();
    if (b >= 0.4 && b < 2.2)
        phase.peanuts = b - 0.4;
    return phase;
}

std::string unboxTitle(const PetGenome& genome, PetCharacter character) {
    return "It's a " + std::string(genome.shiny ? "limited-edition " : "") + displayName(genome.species) +
           " " + std::string(title(character)) + "!";
}

std::string unboxRarityLine(const PetGenome& genome) {
    if (genome.shiny)
        return "Only 1 in 100 ship as limited editions. Show it off.";
    switch (genome.species) {
    case Species::sunny:
        return "1 in 10 boxes. Nice.";
    case Species::plum:
        return "Only 1 in 20 boxes have this colour.";
    case Species::cosmo:
        return "1 in 100 boxes. You lucky thing.";
    default:
        return "Give it a name. You can pet it any time.";
    }
}

} // namespace kivro
