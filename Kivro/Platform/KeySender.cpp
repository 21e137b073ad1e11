#include "Kivro/Platform/KeySender.h"

namespace kivro::Platform {

namespace backend {
std::unique_ptr<KeySender> makeKeySender();
}

namespace {
std::unique_ptr<KeySender>& slot() {
    static std::unique_ptr<KeySender> instance;
    return instance;
}
} // namespace

KeySender& keySender() {
    if (!slot())
        slot() = backend::makeKeySender();
    return *slot();
}

void setKeySender(std::unique_ptr<KeySender> value) {
    slot() = std::move(value);
}

} // namespace kivro::Platform
