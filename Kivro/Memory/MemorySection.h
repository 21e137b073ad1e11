#pragma once

#include <QString>

#include <array>

namespace kivro {

// The sections of the Memory window, in sidebar order.
enum class MemorySection { todos, timeline, people, projects, orgs, topics, search };

struct MemorySectionInfo {
    QString title;
    QString symbol;
    // "Knowledge" for the four entity lists; empty at the top level.
    QString group;
};

inline constexpr std::array<MemorySection, 7> kMemorySections = {
    MemorySection::todos, MemorySection::timeline, MemorySection::people, MemorySection::projects,
    MemorySection::orgs,  MemorySection::topics,   MemorySection::search,
};

MemorySectionInfo info(MemorySection section);

} // namespace kivro
