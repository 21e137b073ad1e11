#pragma once

#include "KivroCore/Mascot/Hat.h"
#include "KivroCore/Mascot/MascotStats.h"
#include "KivroCore/Mascot/PetCharacter.h"
#include "KivroCore/Mascot/PetGenome.h"
#include "KivroCore/Mascot/PetSkin.h"
#include "KivroCore/Support/Calendar.h"
#include "KivroCore/Support/Dates.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <optional>

class QPainter;

namespace kivro {

class HUDModel;
class PetModel;
class SkinLibrary;

// The square card of the pet for sharing: the pet drawn large on a dark card tinted with its
// species' hue, its name, species, level and rarity, five stats and a footer. Painted with no
// widget, so it renders the same on any thread that has fonts.
class PetCardView final {
public:
    static constexpr double kSide = 540;
    static constexpr double kScale = 2;

    struct Content {
        QString name;
        PetGenome genome;
        MascotStats stats;
        Hat hat = Hat::none;
        // What the pet wears now: the card draws no character or skin of its own.
        PetCharacter character = defaultCharacter;
        std::optional<PetSkin> skin;
        TimePoint now;
        Calendar calendar;
    };

    explicit PetCardView(Content content) : m_content(std::move(content)) {}
    // The card of the pet as it is now, its skin found in `skins`, dated by the app's clock.
    static PetCardView of(const PetModel& pet, const SkinLibrary& skins);

    // 1 without a hatch date, else the whole days since hatching plus one.
    int daysTogether() const;
    // The species line: "Shiny Cosmo · Level 12".
    QString speciesLine() const;
    // The five tiles' values and labels, in order.
    QList<std::pair<qint64, QString>> tiles() const;
    static QString footer();

    // Paints the card into a 540-point square at the painter's origin.
    void paint(QPainter& painter) const;
    // The card at scale 2: 1080 by 1080 pixels.
    QImage render() const;

private:
    Content m_content;
};

// Writes and shares the card.
namespace PetCard {
// Renders the card of `pet` to "<name> the <species>.png" in `folder` (Downloads by default,
// created when missing), atomically replacing a file of that name. Nothing on any failure, and
// nothing is reported.
std::optional<std::filesystem::path> render(const PetModel& pet, const SkinLibrary& skins,
                                            const std::optional<std::filesystem::path>& folder = {});
// Renders the card to Downloads, makes the pet celebrate, says "Saved" on `hud` and shows the
// file. Does nothing at all when the card cannot be written.
void share(PetModel& pet, const SkinLibrary& skins, HUDModel& hud);
} // namespace PetCard

} // namespace kivro
