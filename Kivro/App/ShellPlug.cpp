#include "Kivro/App/ShellPlug.h"

#include "Kivro/App/AppParts.h"

#include "Kivro/Pet/PetBinding.h"
#include "Kivro/Pet/PetModel.h"
#include "Kivro/Pet/SkinLibrary.h"
#include "Kivro/Pet/TukView.h"
#include "Kivro/Shell/NotchController.h"

namespace kivro {

void addNotchPet(AppParts& parts, NotchPages& pages) {
    pages.setPet([&parts](QWidget* parent) { return makeWingPet(parts.pet(), parts.skins(), parent); });
}

void connectNotchToPet(NotchController& notch, PetModel& pet) {
    QObject::connect(&notch, &NotchController::pointerActive, &pet, &PetModel::wakeIfSleeping);
    QObject::connect(&notch, &NotchController::petSignal, &pet, &PetModel::send);
    QObject::connect(&notch, &NotchController::petGaze, &pet, &PetModel::pointerMoved);
}

} // namespace kivro
