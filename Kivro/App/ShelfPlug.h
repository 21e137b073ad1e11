#pragma once

namespace kivro {

class AppParts;

class Basket;
class NotchController;
class PetModel;
class Settings;
class ShelfModel;
class SkinLibrary;

// The shake-to-drop basket with the pet on its card; the pet hears it show.
Basket* makeBasket(Settings& settings, ShelfModel& shelf, PetModel& pet, SkinLibrary& skins);

// The shelf in the app: it takes what is dropped on the notch and the clipboard's "Add to Shelf",
// tells the pet, and its basket follows the drags the notch sees. Once, at launch.
void plugShelf(AppParts& parts, NotchController& notch);

} // namespace kivro
