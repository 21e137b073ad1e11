#include "Kivro/Memory/MemoryNav.h"

namespace kivro {

MemoryNav& MemoryNav::shared() {
    static MemoryNav nav;
    return nav;
}

void MemoryNav::setSection(MemorySection section) {
    if (section == m_section)
        return;
    m_section = section;
    emit sectionChanged(section);
}

} // namespace kivro
