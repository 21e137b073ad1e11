#include "Kivro/Pet/WardrobeMenu.h"

#include "Kivro/Base/CoreText.h"
#include "Kivro/Pet/PetModel.h"
#include "Kivro/Platform/Clock.h"
#include "KivroCore/Mascot/Wardrobe.h"

#include <algorithm>

namespace kivro {

namespace {
QString text(std::string_view s) {
    return qs(s).replace('&', QStringLiteral("&&"));
}
} // namespace

WardrobeMenu::WardrobeMenu(PetModel& pet, QWidget* parent)
    : QMenu(QStringLiteral("Wardrobe"), parent), m_pet(pet) {
    connect(this, &QMenu::aboutToShow, this, qOverload<>(&WardrobeMenu::rebuild));
    rebuild();
}

void WardrobeMenu::rebuild() {
    rebuild(dates::fromReferenceSeconds(Platform::clock().date()), Calendar::current());
}

void WardrobeMenu::rebuild(TimePoint date, const Calendar& calendar) {
    clear();
    const std::vector<Hat> owned = Wardrobe::owned(m_pet.brain().stats, date, calendar);
    for (Hat hat : allHats()) {
        if (std::find(owned.begin(), owned.end(), hat) == owned.end()) {
            QAction* locked = addAction(QStringLiteral("🔒 ") + text(kivro::title(hat)) +
                                        QStringLiteral(" — ") + text(requirement(hat)));
            locked->setEnabled(false);
            continue;
        }
        QAction* item = addAction(text(kivro::title(hat)));
        if (hat == m_pet.hat()) {
            item->setCheckable(true);
            item->setChecked(true);
        }
        connect(item, &QAction::triggered, this, [this, hat] { m_pet.setHat(hat); });
    }
}

} // namespace kivro
