#include "Kivro/Platform/MediaKeys.h"

namespace kivro::Platform {

namespace backend {
std::unique_ptr<MediaKeys> makeMediaKeys();
}

namespace {
std::unique_ptr<MediaKeys>& slot() {
    static std::unique_ptr<MediaKeys> instance;
    return instance;
}
} // namespace

MediaKeys& mediaKeys() {
    if (!slot())
        slot() = backend::makeMediaKeys();
    return *slot();
}

void setMediaKeys(std::unique_ptr<MediaKeys> value) {
    slot() = std::move(value);
}

} // namespace kivro::Platform
