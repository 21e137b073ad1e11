#include "KivroCore/Agents/AgentLine.h"

namespace kivro {

std::optional<AgentLine> AgentLine::split(std::string_view line) {
    const std::size_t start = line.find_first_not_of('\t');
    if (start == std::string_view::npos)
        return std::nullopt;
    const std::size_t tab = line.find('\t', start);
    if (tab == std::string_view::npos || tab + 1 >= line.size())
        return std::nullopt;
    return AgentLine{line.substr(start, tab - start), line.substr(tab + 1)};
}

} // namespace kivro
