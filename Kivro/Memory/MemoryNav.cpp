#include "Kivro/Memory/MemoryNav.h"

namespace kivro {

void MemoryNav::setSection(MemorySection section) {
    if (section == m_section)
        return;
    m_section = section;
    emit sectionChanged(section);
}

} // namespace kivro
