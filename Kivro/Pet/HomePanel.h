#pragma once

#include <QWidget>

class QScrollArea;

namespace kivro {

class NotchState;
class PetCorner;

// The notch's home tab: the pet corner, a hairline, and a column of the cards other parts of the
// app put there (what is playing, the next event, the to-dos).
class HomePanel final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCornerWidth = 128;

    explicit HomePanel(NotchState& state, QWidget* parent = nullptr);

    PetCorner* corner() const { return m_corner; }
    QScrollArea* cards() const { return m_cards; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    PetCorner* m_corner;
    QScrollArea* m_cards;
};

} // namespace kivro
