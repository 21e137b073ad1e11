#pragma once

namespace kivro {

class PetModel;
class TukView;

// Keeps `view` drawing `pet` as it is now: mood, genome, stage, hat and gaze. Character and skin
// already follow the pet model inside the view.
void followPet(TukView& view, PetModel& pet);

} // namespace kivro
