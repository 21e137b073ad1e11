#pragma once

#include "Kivro/Base/NotchTab.h"
#include "Kivro/Base/PetView.h"

#include <functional>
#include <map>

class QWidget;

namespace kivro {

class NotchState;

// The pages features put in the expanded notch: one maker per tab, called once for each notch
// window. A tab with no maker shows an empty page. Beside them, the pet of the collapsed bar's
// leading wing; without it the wing shows no pet. GUI thread only.
class NotchPages {
public:
    using Maker = std::function<QWidget*(NotchState& state, QWidget* parent)>;

    void add(NotchTab tab, Maker maker);
    // The tab's page for one window, or null when no feature gave one.
    QWidget* make(NotchTab tab, NotchState& state, QWidget* parent) const;

    void setPet(PetView::Maker maker) { m_pet = std::move(maker); }
    // The wing's pet for one window, or null.
    PetView* makePet(QWidget* parent) const { return m_pet ? m_pet(parent) : nullptr; }

private:
    std::map<NotchTab, Maker> m_makers;
    PetView::Maker m_pet;
};

} // namespace kivro
