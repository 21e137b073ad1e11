#include "Kivro/Pet/PetBinding.h"

#include "Kivro/Pet/PetModel.h"
#include "Kivro/Pet/TukView.h"

namespace kivro {

void followPet(TukView& view, PetModel& pet, bool gaze) {
    auto sync = [&view, &pet] {
        view.setMood(pet.mood());
        view.setGenome(pet.genome());
        view.setStage(pet.brain().stats.stage());
        view.setHat(pet.hat());
    };
    sync();
    if (gaze)
        view.setLook([&pet] { return pet.look(); }, [&pet] { return pet.lookY(); });
    QObject::connect(&pet, &PetModel::moodChanged, &view, sync);
    QObject::connect(&pet, &PetModel::genomeChanged, &view, sync);
    QObject::connect(&pet, &PetModel::brainChanged, &view, sync);
    QObject::connect(&pet, &PetModel::hatChanged, &view, sync);
}

TukView* makeWingPet(PetModel& pet, SkinLibrary& skins, QWidget* parent) {
    auto* view = new TukView(pet, skins, parent);
    followPet(*view, pet);
    view->setTracking(pet.lookActive());
    QObject::connect(&pet, &PetModel::lookActiveChanged, view,
                     [view, &pet] { view->setTracking(pet.lookActive()); });
    return view;
}

TukView* makeBasketPet(PetModel& pet, SkinLibrary& skins, QWidget* parent) {
    auto* view = new TukView(pet, skins, parent);
    view->setSide(54);
    view->setLively(true);
    followPet(*view, pet, false);
    return view;
}

} // namespace kivro
