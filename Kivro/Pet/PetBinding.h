#pragma once

class QWidget;

namespace kivro {

class PetModel;
class SkinLibrary;
class TukView;

// Keeps `view` drawing `pet` as it is now: mood, genome, stage, hat and, with `gaze`, where it
// looks. Character and skin already follow the pet model inside the view.
void followPet(TukView& view, PetModel& pet, bool gaze = true);

// The pet in the collapsed notch's wing: it follows the pet, and animates while its gaze follows
// the pointer.
TukView* makeWingPet(PetModel& pet, SkinLibrary& skins, QWidget* parent);
// The pet on the shake-to-drop basket: lively, 54 wide, its gaze straight ahead.
TukView* makeBasketPet(PetModel& pet, SkinLibrary& skins, QWidget* parent);

} // namespace kivro
