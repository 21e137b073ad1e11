#include "Kivro/Pet/PetBinding.h"

#include "Kivro/Pet/PetModel.h"
#include "Kivro/Pet/TukView.h"

namespace kivro {

void followPet(TukView& view, PetModel& pet) {
    auto sync = [&view, &pet] {
        view.setMood(pet.mood());
        view.setGenome(pet.genome());
        view.setStage(pet.brain().stats.stage());
        view.setHat(pet.hat());
    };
    sync();
    view.setLook([&pet] { return pet.look(); }, [&pet] { return pet.lookY(); });
    QObject::connect(&pet, &PetModel::moodChanged, &view, sync);
    QObject::connect(&pet, &PetModel::genomeChanged, &view, sync);
    QObject::connect(&pet, &PetModel::brainChanged, &view, sync);
    QObject::connect(&pet, &PetModel::hatChanged, &view, sync);
}

} // namespace kivro
