#include "KivroCore/AI/FieldSnapshot.h"

#include "KivroCore/Text/Unicode.h"

#include <array>
#include <vector>

namespace kivro {

std::string FieldSnapshot::clean(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::string blanks; // spaces and tabs not yet known to be inside a line
    for (char c : text) {
        if (c == '\0')
            c = ' ';
        if (c == ' ' || c == '\t') {
            blanks.push_back(c);
            continue;
        }
        if (c != '\n')
            out += blanks;
        blanks.clear();
        out.push_back(c);
    }
    out += blanks;
    return text::trimmed(out);
}

namespace {

bool isSkipped(std::string_view role) {
    static constexpr std::array<std::string_view, 5> skipped{"AXMenuBar", "AXToolbar", "AXMenu", "AXButton",
                                                             "AXScrollBar"};
    for (auto s : skipped)
        if (s == role)
            return true;
    return false;
}

class NearbyWalk final {
public:
    NearbyWalk(std::string_view excluding, const FieldSnapshot::NearbyLimits& limits)
        : m_excluding(excluding), m_limits(limits),
          m_now(limits.now ? limits.now : [] { return std::chrono::steady_clock::now(); }),
          m_deadline(m_now() +
                     std::chrono::duration_cast<std::chrono::steady_clock::duration>(limits.budget)) {}

    void visit(const AXElement& element, int depth) {
        if (m_visits >= m_limits.maxVisits || depth >= m_limits.maxDepth ||
            m_characters > m_limits.maxCharacters || m_now() >= m_deadline)
            return;
        ++m_visits;
        auto attributes = element.attributes(false);
        const std::string role = attributes && attributes->role ? *attributes->role : std::string();
        if (isSkipped(role))
            return;
        if ((role == "AXStaticText" || role == "AXHeading") && attributes->value &&
            !attributes->value->empty() && *attributes->value != m_excluding) {
            m_characters += text::characterCount(*attributes->value);
            m_lines.push_back(*attributes->value);
        }
        for (const auto& child : element.children())
            if (child)
                visit(*child, depth + 1);
    }

    std::string text() const {
        std::string joined;
        for (std::size_t i = 0; i < m_lines.size(); ++i) {
            if (i)
                joined.push_back('\n');
            joined += m_lines[i];
        }
        return text::characterSuffix(joined, FieldSnapshot::kNearbyCharacters);
    }

private:
    std::string_view m_excluding;
    const FieldSnapshot::NearbyLimits& m_limits;
    AccessibilityWalkRules::Clock m_now;
    std::chrono::steady_clock::time_point m_deadline;
    int m_visits = 0;
    std::size_t m_characters = 0;
    std::vector<std::string> m_lines;
};

} // namespace

std::string FieldSnapshot::collectNearbyText(const AXElement& window, std::string_view excluding,
                                             const NearbyLimits& limits) {
    NearbyWalk walk(excluding, limits);
    walk.visit(window, 0);
    return walk.text();
}

} // namespace kivro
