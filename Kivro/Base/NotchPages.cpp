#include "Kivro/Base/NotchPages.h"

namespace kivro {

void NotchPages::add(NotchTab tab, Maker maker) {
    m_makers[tab] = std::move(maker);
}

QWidget* NotchPages::make(NotchTab tab, NotchState& state, QWidget* parent) const {
    const auto found = m_makers.find(tab);
    return found == m_makers.end() ? nullptr : found->second(state, parent);
}

} // namespace kivro
