#include "KivroCore/Memory/Capture/AccessibilityWalkRules.h"

#include "KivroCore/Text/Unicode.h"

namespace kivro {

const std::set<std::string, std::less<>>& AccessibilityWalkRules::skipRoles() {
    static const std::set<std::string, std::less<>> roles{
        "AXMenuBar",     "AXMenu",        "AXMenuItem",    "AXToolbar",   "AXScrollBar",
        "AXButton",      "AXPopUpButton", "AXMenuButton",  "AXImage",     "AXCheckBox",
        "AXRadioButton", "AXSlider",      "AXIncrementor", "AXColorWell", "AXDisclosureTriangle"};
    return roles;
}

const std::set<std::string, std::less<>>& AccessibilityWalkRules::textRoles() {
    static const std::set<std::string, std::less<>> roles{"AXStaticText", "AXHeading", "AXTextArea",
                                                          "AXTextField",  "AXCell",    "AXLink"};
    return roles;
}

std::optional<AccessibilityWalkRules::Fractions>
AccessibilityWalkRules::fractions(const Frame& window, const std::optional<AXElement::Point>& position,
                                  const std::optional<AXElement::Size>& size) {
    if (!(window.size.width > 0) || !position || !size)
        return std::nullopt;
    return Fractions{(position->x - window.origin.x) / window.size.width, size->width / window.size.width};
}

namespace {

std::optional<std::string> nonEmpty(const std::optional<std::string>& s) {
    if (s && !s->empty())
        return s;
    return std::nullopt;
}

class Walk final {
public:
    Walk(const AccessibilityWalkRules::Options& options, const AccessibilityWalkRules::Frame& frame)
        : m_options(options), m_frame(frame),
          m_now(options.now ? options.now : [] { return std::chrono::steady_clock::now(); }),
          m_deadline(m_now() +
                     std::chrono::duration_cast<std::chrono::steady_clock::duration>(options.budget)) {}

    void visit(const AXElement& element, int depth) {
        if (m_visited >= m_options.maxNodes || depth > m_options.maxDepth || m_now() >= m_deadline) {
            m_result.truncated = true;
            return;
        }
        ++m_visited;

        auto attributes = element.attributes(m_options.withGeometry);
        if (!attributes)
            return;
        std::string role = nonEmpty(attributes->role).value_or(std::string());
        std::optional<std::string> subrole = nonEmpty(attributes->subrole);

        if (AccessibilityWalkRules::skipRoles().contains(role))
            return;
        // Nothing of a password field is read, not even its children.
        if (subrole == "AXSecureTextField")
            return;
        if (role == "AXWebArea" && !m_result.url)
            m_result.url = element.url();

        if (AccessibilityWalkRules::textRoles().contains(role))
            record(*attributes, role, subrole, depth);
        if (role == "AXStaticText")
            return;

        for (const auto& child : element.children())
            if (child)
                visit(*child, depth + 1);
    }

    WindowSnapshot take() { return std::move(m_result); }
    WindowSnapshot& result() { return m_result; }

private:
    void record(const AXElement::Attributes& attributes, const std::string& role,
                const std::optional<std::string>& subrole, int depth) {
        // The user's own draft stays out when asked.
        if (m_options.skipEditable && (role == "AXTextArea" || role == "AXTextField"))
            return;
        auto text = nonEmpty(attributes.value);
        if (!text)
            text = nonEmpty(attributes.title);
        if (!text)
            text = nonEmpty(attributes.description);
        if (!text)
            return;

        AXNode node{
            role,  subrole,      text::characterPrefix(*text, AccessibilityWalkRules::kMaxTextCharacters),
            depth, std::nullopt, std::nullopt};
        if (m_options.withGeometry) {
            if (auto f = AccessibilityWalkRules::fractions(m_frame, attributes.position, attributes.size)) {
                node.x = f->x;
                node.width = f->width;
            }
        }
        m_result.nodes.push_back(std::move(node));
    }

    const AccessibilityWalkRules::Options& m_options;
    AccessibilityWalkRules::Frame m_frame;
    AccessibilityWalkRules::Clock m_now;
    std::chrono::steady_clock::time_point m_deadline;
    int m_visited = 0;
    WindowSnapshot m_result;
};

} // namespace

WindowSnapshot AccessibilityWalkRules::snapshot(const AXElement& window, const Options& options) {
    auto attributes = window.attributes(options.withGeometry);
    Frame frame;
    if (options.withGeometry && attributes && attributes->position && attributes->size)
        frame = Frame{*attributes->position, *attributes->size};

    Walk walk(options, frame);
    walk.result().title = attributes && attributes->title ? *attributes->title : std::string();
    walk.visit(window, 0);
    return walk.take();
}

} // namespace kivro
