#include "Kivro/Platform/Screens.h"

namespace kivro::Platform {

namespace backend {
std::unique_ptr<Screens> makeScreens();
}

namespace {
std::unique_ptr<Screens>& slot() {
    static std::unique_ptr<Screens> instance;
    return instance;
}
} // namespace

Screens& screens() {
    if (!slot())
        slot() = backend::makeScreens();
    return *slot();
}

void setScreens(std::unique_ptr<Screens> screens) {
    slot() = std::move(screens);
}

} // namespace kivro::Platform
