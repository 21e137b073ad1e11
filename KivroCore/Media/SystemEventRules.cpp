#include "KivroCore/Media/SystemEventRules.h"

#include "KivroCore/Text/Unicode.h"

namespace kivro {

bool LockGreeting::unlocked(double now) {
    const bool greet = lockedAt && now - *lockedAt > kMinimumSeconds;
    lockedAt.reset();
    return greet;
}

bool HeadphoneNotice::isAudio(std::optional<std::uint32_t> deviceClass) {
    return deviceClass && ((*deviceClass >> 8) & 0x1F) == 4;
}

std::string HeadphoneNotice::name(const std::string& alias, const std::string& name) {
    if (!alias.empty())
        return alias;
    if (!name.empty())
        return name;
    return "Headphones";
}

std::string HeadphoneNotice::symbol(const std::string& name) {
    return text::containsIgnoringCase(name, "airpods") ? "airpods" : "headphones";
}

std::string HeadphoneNotice::label(std::optional<int> battery) {
    if (battery && *battery > 0)
        return std::to_string(*battery) + "%";
    return "Connected";
}

} // namespace kivro
