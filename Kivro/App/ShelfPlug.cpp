#include "Kivro/App/ShelfPlug.h"

#include "Kivro/App/AppParts.h"

#include "Kivro/Base/AppActions.h"
#include "Kivro/Base/HUDModel.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Pet/PetBinding.h"
#include "Kivro/Pet/PetModel.h"
#include "Kivro/Pet/SkinLibrary.h"
#include "Kivro/Pet/TukView.h"
#include "Kivro/Shelf/Basket.h"
#include "Kivro/Shelf/FileActions.h"
#include "Kivro/Shelf/ShelfModel.h"
#include "Kivro/Shell/NotchController.h"

namespace kivro {

Basket* makeBasket(Settings& settings, ShelfModel& shelf, PetModel& pet, SkinLibrary& skins) {
    auto* basket = new Basket(settings, shelf,
                              [&pet, &skins](QWidget* parent) { return makeBasketPet(pet, skins, parent); });
    QObject::connect(basket, &Basket::petSignal, &pet, &PetModel::send);
    return basket;
}

void plugShelf(AppParts& parts, NotchController& notch) {
    if (!parts.once("shelf"))
        return;
    ShelfModel& shelf = parts.shelf();
    QObject::connect(&shelf, &ShelfModel::petSignal, &parts.pet(), &PetModel::send);
    parts.actions().acceptDrop = [&parts](const QList<QUrl>& urls) { parts.shelf().accept(urls); };
    parts.actions().addToShelf = [&parts](const QList<QUrl>& files) { parts.shelf().add(files); };
    // Lives as long as the notch that summons it.
    Basket* basket = makeBasket(parts.settings(), shelf, parts.pet(), parts.skins());
    basket->setParent(&notch);
    QObject::connect(&notch, &NotchController::basketRequested, basket, &Basket::show);
    QObject::connect(&notch, &NotchController::dragEnded, basket, &Basket::dragEnded);
}

} // namespace kivro
