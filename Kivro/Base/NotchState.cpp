#include "Kivro/Base/NotchState.h"

namespace kivro {

NotchState::NotchState(QObject* parent) : QObject(parent) {}

void NotchState::setExpanded(bool expanded) {
    if (m_expanded == expanded)
        return;
    m_expanded = expanded;
    emit expandedChanged(expanded);
}

void NotchState::setGeometry(const NotchGeometry& geometry) {
    if (m_geometry == geometry)
        return;
    m_geometry = geometry;
    emit geometryChanged();
}

void NotchState::setDropTargeted(bool targeted) {
    if (m_dropTargeted == targeted)
        return;
    m_dropTargeted = targeted;
    emit dropTargetedChanged(targeted);
}

void NotchState::setTab(NotchTab tab) {
    if (m_tab == tab)
        return;
    m_tab = tab;
    emit tabChanged(tab);
}

} // namespace kivro
