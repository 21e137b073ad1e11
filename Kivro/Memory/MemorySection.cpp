#include "Kivro/Memory/MemorySection.h"

namespace kivro {

MemorySectionInfo info(MemorySection section) {
    const QString knowledge = QStringLiteral("Knowledge");
    switch (section) {
    case MemorySection::todos:
        return {QStringLiteral("To-dos"), QStringLiteral("checklist"), {}};
    case MemorySection::timeline:
        return {QStringLiteral("Timeline"), QStringLiteral("calendar.day.timeline.left"), {}};
    case MemorySection::people:
        return {QStringLiteral("People"), QStringLiteral("person.2"), knowledge};
    case MemorySection::projects:
        return {QStringLiteral("Projects"), QStringLiteral("folder"), knowledge};
    case MemorySection::orgs:
        return {QStringLiteral("Organisations"), QStringLiteral("building.2"), knowledge};
    case MemorySection::topics:
        return {QStringLiteral("Topics"), QStringLiteral("number"), knowledge};
    case MemorySection::search:
        return {QStringLiteral("Search"), QStringLiteral("magnifyingglass"), {}};
    }
    return {};
}

} // namespace kivro
