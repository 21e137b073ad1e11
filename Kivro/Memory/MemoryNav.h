#pragma once

#include "Kivro/Memory/MemorySection.h"

#include <QObject>

namespace kivro {

// The section the last request to open the Memory window asked for. GUI thread only.
class MemoryNav final : public QObject {
    Q_OBJECT
public:
    MemorySection section() const { return m_section; }
    // Signals only a real change.
    void setSection(MemorySection section);

signals:
    void sectionChanged(kivro::MemorySection section);

private:
    MemorySection m_section = MemorySection::todos;
};

} // namespace kivro
