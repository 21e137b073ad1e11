#pragma once

#include <QWidget>

#include <functional>

namespace kivro {

// The pet as other features' windows show it (the notch's wing, the basket): a square widget
// that follows the pet by itself. The pet's folder makes it; the app hands the maker in.
class PetView : public QWidget {
public:
    using Maker = std::function<PetView*(QWidget* parent)>;

    using QWidget::QWidget;

    virtual void setSide(double side) = 0;
    virtual double side() const = 0;
    // Leans forward for something about to be dropped on it.
    virtual void setAnticipating(bool on) = 0;
    // Eats, whatever the pet's mood, while on.
    virtual void setEating(bool on) = 0;
};

} // namespace kivro
