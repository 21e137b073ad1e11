#pragma once

#include "Kivro/Pet/PetCorner.h"

#include <QWidget>

class QScrollArea;

namespace kivro {

class AppActions;
class NotchState;
class PetModel;

// The notch's home tab: the pet corner, a hairline, and a column of the cards other parts of the
// app put there through `actions` (what is playing, the next event, the to-dos).
class HomePanel final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCornerWidth = 128;

    HomePanel(NotchState& state, PetModel& pet, PetCorner::Parts parts, const AppActions& actions,
              QWidget* parent = nullptr);

    PetCorner* corner() const { return m_corner; }
    QScrollArea* cards() const { return m_cards; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    const AppActions& m_actions;
    PetCorner* m_corner;
    QScrollArea* m_cards;
};

} // namespace kivro
