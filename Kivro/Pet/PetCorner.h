#pragma once

#include <QWidget>

#include <functional>

class QLabel;

namespace kivro {

class ClipExport;
class ElidedLabel;
class HUDModel;
class NotchRecorder;
class PetModel;
class Settings;
class SkinLibrary;
class SymbolImage;
class TukView;

// The pet's column on the home tab: the animated pet, its name, species and rarity, its level
// and experience. A tap pets it; a right click opens the menu that dresses it.
class PetCorner final : public QWidget {
    Q_OBJECT
public:
    static constexpr double kPetSide = 84;
    static constexpr double kBarHeight = 3;

    // What the corner and its menu reach besides the pet. The clip exports and the notch recorder
    // are made on first use.
    struct Parts {
        Settings& settings;
        SkinLibrary& skins;
        HUDModel& hud;
        std::function<ClipExport&()> clips;
        std::function<NotchRecorder&()> recorder;
    };

    PetCorner(PetModel& pet, Parts parts, QWidget* parent = nullptr);

    void setAnticipating(bool on);

    // The experience bar's fill for a bar `width` wide: never less than a 3-point dot.
    static double experienceWidth(double width, double progress);

    // The context menu as it would open now; null while the pet is hidden. The caller owns it.
    QMenu* buildMenu(QWidget* parent = nullptr);

    TukView* pet() const { return m_pet; }
    SymbolImage* placeholder() const { return m_placeholder; }
    QWidget* experienceBar() const { return m_bar; }
    ElidedLabel* nameLabel() const { return m_name; }
    QLabel* levelLabel() const { return m_level; }
    QLabel* countLabel() const { return m_count; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    bool petHidden() const;

    PetModel& m_pet_model;
    Parts m_parts;
    TukView* m_pet;
    SymbolImage* m_placeholder;
    ElidedLabel* m_name;
    QLabel* m_shiny;
    QLabel* m_species;
    QLabel* m_level;
    QLabel* m_count;
    QWidget* m_bar;
};

} // namespace kivro
