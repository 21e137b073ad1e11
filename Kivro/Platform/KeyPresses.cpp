#include "Kivro/Platform/KeyPresses.h"

namespace kivro::Platform {

namespace backend {
std::unique_ptr<KeyPresses> makeKeyPresses();
}

namespace {
std::unique_ptr<KeyPresses>& slot() {
    static std::unique_ptr<KeyPresses> instance;
    return instance;
}
} // namespace

KeyPresses& keyPresses() {
    if (!slot())
        slot() = backend::makeKeyPresses();
    return *slot();
}

void setKeyPresses(std::unique_ptr<KeyPresses> value) {
    slot() = std::move(value);
}

} // namespace kivro::Platform
