#include "KivroCore/Mascot/CpuLoad.h"

#include <array>
#include <charconv>

namespace kivro {

namespace {
bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

double delta(std::uint64_t before, std::uint64_t after) {
    return after > before ? static_cast<double>(after - before) : 0.0;
}
} // namespace

std::optional<CpuTimes> CpuTimes::parse(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t end = std::min(text.find('\n', pos), text.size());
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        if (line.size() < 4 || line.substr(0, 3) != "cpu" || !isBlank(line[3]))
            continue;
        std::array<std::uint64_t, 7> fields{};
        std::size_t count = 0;
        std::size_t i = 3;
        while (count < fields.size()) {
            while (i < line.size() && isBlank(line[i]))
                ++i;
            if (i >= line.size())
                break;
            const char* first = line.data() + i;
            const char* last = line.data() + line.size();
            auto [ptr, ec] = std::from_chars(first, last, fields[count]);
            if (ec != std::errc() || (ptr != last && !isBlank(*ptr) && *ptr != '\r'))
                return std::nullopt;
            i += static_cast<std::size_t>(ptr - first);
            ++count;
        }
        // user, nice, system and idle at least; older kernels stop there.
        if (count < 4)
            return std::nullopt;
        return CpuTimes{fields[0], fields[1], fields[2], fields[3], fields[4], fields[5], fields[6]};
    }
    return std::nullopt;
}

std::optional<double> CpuLoad::sample(const std::optional<CpuTimes>& current) {
    if (!current)
        return std::nullopt;
    if (!previous) {
        previous = current;
        return std::nullopt;
    }
    const CpuTimes& a = *previous;
    const CpuTimes& b = *current;
    const double busy = delta(a.user, b.user) + delta(a.nice, b.nice) + delta(a.system, b.system) +
                        delta(a.irq, b.irq) + delta(a.softirq, b.softirq);
    const double idle = delta(a.idle, b.idle) + delta(a.iowait, b.iowait);
    previous = current;
    const double total = busy + idle;
    if (!(total > 0))
        return std::nullopt;
    return busy / total;
}

} // namespace kivro
