#include "Kivro/App/ShelfPlug.h"

#include "Kivro/Base/AppActions.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Media/QuickTools.h"
#include "Kivro/Pet/PetBinding.h"
#include "Kivro/Pet/PetModel.h"
#include "Kivro/Pet/TukView.h"
#include "Kivro/Shelf/Basket.h"
#include "Kivro/Shelf/FileActions.h"
#include "Kivro/Shelf/ShelfModel.h"
#include "Kivro/Shell/NotchController.h"

namespace kivro {

Basket* makeBasket(Settings& settings, ShelfModel& shelf, PetModel& pet) {
    auto* basket =
        new Basket(settings, shelf, [&pet](QWidget* parent) { return makeBasketPet(pet, parent); });
    QObject::connect(basket, &Basket::petSignal, &pet, &PetModel::send);
    return basket;
}

void plugShelf(NotchController& notch) {
    static bool plugged = false;
    if (plugged)
        return;
    plugged = true;
    ShelfModel& shelf = ShelfModel::shared();
    QObject::connect(&shelf, &ShelfModel::petSignal, &PetModel::shared(), &PetModel::send);
    AppActions::shared().acceptDrop = [](const QList<QUrl>& urls) { ShelfModel::shared().accept(urls); };
    AppActions::shared().addToShelf = [](const QList<QUrl>& files) { ShelfModel::shared().add(files); };
    QuickTools::setCopyText([](const QString& image, std::function<void()> finished) {
        FileActions::copyText({QUrl::fromLocalFile(image)}, std::move(finished));
    });
    // Lives as long as the notch that summons it.
    Basket* basket = makeBasket(Settings::shared(), shelf, PetModel::shared());
    basket->setParent(&notch);
    QObject::connect(&notch, &NotchController::basketRequested, basket, &Basket::show);
    QObject::connect(&notch, &NotchController::dragEnded, basket, &Basket::dragEnded);
}

} // namespace kivro
