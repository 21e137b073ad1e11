#include "Kivro/Platform/linux/AccessibilityModule/AtspiPlugin.h"

#include "Kivro/Platform/linux/AccessibilityModule/AtspiAccessibility.h"

namespace kivro {

std::unique_ptr<Accessibility> AtspiPlugin::make() {
    return std::make_unique<AtspiAccessibility>();
}

} // namespace kivro
