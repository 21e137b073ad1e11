#include "Kivro/Pet/CPUSampler.h"

#include <fstream>
#include <string>

namespace kivro {

std::optional<double> CPUSampler::sample() {
    // The "cpu" line is the first one; a few kilobytes always hold it.
    std::ifstream in(m_file, std::ios::binary);
    std::optional<CpuTimes> current;
    if (in) {
        std::string text(4096, '\0');
        in.read(text.data(), static_cast<std::streamsize>(text.size()));
        text.resize(static_cast<std::size_t>(in.gcount()));
        current = CpuTimes::parse(text);
    }
    return m_load.sample(current);
}

} // namespace kivro
