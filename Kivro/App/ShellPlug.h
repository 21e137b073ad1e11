#pragma once

namespace kivro {

class AppParts;

class NotchController;
class NotchPages;
class PetModel;

// The pet in the notch: its wing in each notch window (the pet model is reached when a window
// is built), and what the pointer around the notch does to it.
void addNotchPet(AppParts& parts, NotchPages& pages);
void connectNotchToPet(NotchController& notch, PetModel& pet);

} // namespace kivro
