#include "Kivro/Platform/Motion.h"

namespace kivro::Platform {

namespace backend {
std::unique_ptr<Motion> makeMotion();
}

namespace {
std::unique_ptr<Motion>& slot() {
    static std::unique_ptr<Motion> instance;
    return instance;
}
} // namespace

Motion& motion() {
    if (!slot())
        slot() = backend::makeMotion();
    return *slot();
}

void setMotion(std::unique_ptr<Motion> value) {
    slot() = std::move(value);
}

} // namespace kivro::Platform
