#pragma once

#include "KivroCore/Mascot/PetCharacter.h"
#include "KivroCore/Mascot/PetGenome.h"

#include <optional>
#include <string>

namespace kivro {

// Everything the unboxing scene shows at one instant, derived from the seconds since the box was
// opened (negative while it is closed) and the clock (the phase of the closed box's rattle).
struct UnboxPhase {
    // Seconds from opening to the reveal.
    static constexpr double kRevealAfter = 3.8;
    // The scene's canvas and where the box and the pet sit on it, in points.
    static constexpr double kWidth = 260;
    static constexpr double kHeight = 250;
    static constexpr double kBoxWidth = 220;
    static constexpr double kBoxHeight = 140;
    static constexpr double kBoxCentreX = 130;
    static constexpr double kBoxCentreY = 180;
    static constexpr double kPetSide = 150;

    // Radians about the bottom centre of the box's frame.
    double boxAngle = 0;
    // 0 closed ... 1 open.
    double flaps = 0;
    // 0 in the box ... 1 above it.
    double rise = 0;
    // The screen's boot progress; absent once booted.
    std::optional<double> boot = 0.0;
    double fade = 0;
    double boxOpacity = 1;
    double petDrop = 0;
    double petOpacity = 0;
    // The pet shows its live mood (else idle).
    bool liveMood = false;
    // Seconds since the peanuts started flying; absent when none fly.
    std::optional<double> peanuts;

    // The pet's centre on the scene's canvas.
    double petX() const { return kBoxCentreX; }
    double petY() const { return 215 - 135 * rise + petDrop; }

    bool operator==(const UnboxPhase&) const = default;

    // `elapsed`: seconds since opening, or any negative number while closed; `t`: the clock in
    // seconds, read only for the closed box's rattle.
    static UnboxPhase at(double elapsed, double t);
};

// "It's a limited-edition Cosmo Classic!": the reveal's title.
std::string unboxTitle(const PetGenome& genome, PetCharacter character);
// The line under it: how rare this pet is. Shininess wins over species.
std::string unboxRarityLine(const PetGenome& genome);

} // namespace kivro
