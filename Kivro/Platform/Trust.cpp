#include "Kivro/Platform/Trust.h"

namespace kivro::Platform {

namespace backend {
std::unique_ptr<Trust> makeTrust();
}

namespace {
std::unique_ptr<Trust>& slot() {
    static std::unique_ptr<Trust> instance;
    return instance;
}
} // namespace

Trust& trust() {
    if (!slot())
        slot() = backend::makeTrust();
    return *slot();
}

void setTrust(std::unique_ptr<Trust> trust) {
    slot() = std::move(trust);
}

} // namespace kivro::Platform
