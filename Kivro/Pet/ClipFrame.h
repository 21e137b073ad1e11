#pragma once

#include "Kivro/Pet/TukPainter.h"
#include "KivroCore/Mascot/ClipStudio.h"
#include "KivroCore/Mascot/Hat.h"
#include "KivroCore/Mascot/PetCharacter.h"
#include "KivroCore/Mascot/PetGenome.h"

#include <QFont>
#include <QImage>
#include <QString>

#include <cstdint>
#include <optional>

class QPainter;

namespace kivro {

class PetModel;
class SkinLibrary;

// The pet as one clip shows it, taken from the model once on the GUI thread so the frames can be
// drawn on any thread.
struct ClipPet {
    PetGenome genome;
    int stage = 0;
    std::int64_t level = 1;
    Hat hat = Hat::none;
    QString name = QStringLiteral("Tuk");
    PetCharacter character = defaultCharacter;
    std::optional<TukColors> colors;

    // Its skin is found in `skins`.
    static ClipPet of(const PetModel& pet, const SkinLibrary& skins);
};

// The icons and fonts of the clip frame. Icons come from the desktop's icon theme, which only the
// GUI thread may read, so they are drawn into images once, there.
struct ClipAssets {
    QImage file;
    QImage hand;
    QImage handShadow;
    QFont menu;
    QFont chip;
    QFont headline;
    QFont subline;

    // GUI thread only.
    static ClipAssets load();
};

// One instant of a promo clip: the pet in an enlarged notch under a mock menu bar, with the
// scene's caption chip, flying file or petting hand, and a tagline. A 540-point square that
// depends on nothing but its inputs.
class ClipFrame final {
public:
    static constexpr double kSide = 540;
    static constexpr double kScale = 2;

    ClipFrame(ClipStudio::Scene scene, double t, const ClipPet& pet, const ClipAssets& assets)
        : m_scene(scene), m_t(t), m_pet(pet), m_assets(assets) {}

    // The scene's beat at this instant, as drawn.
    ClipStudio::Beat beat() const;
    // Paints the frame at the painter's origin, in points.
    void paint(QPainter& painter) const;
    // The same with the props of `beat` instead of the scene's own.
    void paint(QPainter& painter, const ClipStudio::Beat& beat) const;
    // 1080 by 1080 pixels, opaque.
    QImage render() const;
    // Renders into `image` (made 1080 by 1080 when it is not), reusing its memory.
    void renderInto(QImage& image) const;

    static QString headline(ClipStudio::Scene scene);
    // "Tuk the Cosmo · host".
    static QString subline(const QString& name, const PetGenome& genome);

private:
    ClipStudio::Scene m_scene;
    double m_t;
    const ClipPet& m_pet;
    const ClipAssets& m_assets;
};

} // namespace kivro
