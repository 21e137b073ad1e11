#include "Kivro/Platform/Accessibility.h"

namespace kivro::Platform {

namespace backend {
std::unique_ptr<Accessibility> makeAccessibility();
}

namespace {
std::unique_ptr<Accessibility>& slot() {
    static std::unique_ptr<Accessibility> instance;
    return instance;
}
} // namespace

Accessibility& accessibility() {
    if (!slot())
        slot() = backend::makeAccessibility();
    return *slot();
}

void setAccessibility(std::unique_ptr<Accessibility> value) {
    slot() = std::move(value);
}

} // namespace kivro::Platform
