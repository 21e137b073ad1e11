#pragma once

#include "KivroCore/Mascot/PetSkin.h"

#include <QColor>
#include <QDialog>

#include <array>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kivro {

class PetModel;
class SkinLibrary;
class TukView;

// "#RRGGBB" of a picked colour in sRGB; opacity is ignored.
std::string skinHex(const QColor& color);

// The sheet in which the user makes a new skin: a name, four colours and a live preview of the pet
// in each body. "Save" keeps the skin in the library and puts it on the pet; "Save & Share…" also
// shares the file. A failure stays in the sheet as a red line; nothing is written.
class SkinEditor final : public QDialog {
    Q_OBJECT
public:
    // The colours the user picks, in the form's order.
    enum class Swatch { top, bottom, glow, cheeks };

    SkinEditor(SkinLibrary& library, PetModel& pet, QWidget* parent = nullptr);

    // The skin as the form stands.
    PetSkin skin() const;
    void setColor(Swatch swatch, const QColor& color);
    QColor color(Swatch swatch) const;

    QLineEdit* nameField() const { return m_name; }
    QLabel* errorLabel() const { return m_error; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* saveAndShareButton() const { return m_saveAndShare; }
    QPushButton* swatchButton(Swatch swatch) const { return m_swatches[static_cast<std::size_t>(swatch)]; }
    const std::array<TukView*, 3>& previews() const { return m_previews; }

private:
    void save(bool share);
    void pick(Swatch swatch);
    void refresh();

    SkinLibrary& m_library;
    PetModel& m_pet;
    std::array<QColor, 4> m_colors;
    QLineEdit* m_name;
    std::array<QPushButton*, 4> m_swatches{};
    std::array<TukView*, 3> m_previews{};
    QLabel* m_error;
    QPushButton* m_save;
    QPushButton* m_saveAndShare;
};

} // namespace kivro
