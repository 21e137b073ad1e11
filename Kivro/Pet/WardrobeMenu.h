#pragma once

#include "KivroCore/Support/Calendar.h"
#include "KivroCore/Support/Dates.h"

#include <QMenu>

namespace kivro {

class PetModel;

// The "Wardrobe" submenu: every hat in order. Owned hats can be put on (the worn one is checked);
// the others are disabled and say what earns them. Rebuilt each time it opens, so a season that
// began today already shows its hat.
class WardrobeMenu final : public QMenu {
    Q_OBJECT
public:
    explicit WardrobeMenu(PetModel& pet, QWidget* parent = nullptr);

    // Builds the items for `date` as seen in `calendar`.
    void rebuild(TimePoint date, const Calendar& calendar);
    // Builds the items for now, in the user's calendar.
    void rebuild();

private:
    PetModel& m_pet;
};

} // namespace kivro
