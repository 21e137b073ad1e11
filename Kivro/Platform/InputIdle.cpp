#include "Kivro/Platform/InputIdle.h"

namespace kivro::Platform {

namespace backend {
std::unique_ptr<InputIdle> makeInputIdle();
}

namespace {
std::unique_ptr<InputIdle>& slot() {
    static std::unique_ptr<InputIdle> instance;
    return instance;
}
} // namespace

InputIdle& inputIdle() {
    if (!slot())
        slot() = backend::makeInputIdle();
    return *slot();
}

void setInputIdle(std::unique_ptr<InputIdle> idle) {
    slot() = std::move(idle);
}

} // namespace kivro::Platform
