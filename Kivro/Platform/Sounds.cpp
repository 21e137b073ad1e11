#include "Kivro/Platform/Sounds.h"

namespace kivro::Platform {

namespace backend {
std::unique_ptr<Sounds> makeSounds();
}

namespace {
std::unique_ptr<Sounds>& slot() {
    static std::unique_ptr<Sounds> instance;
    return instance;
}
} // namespace

Sounds& sounds() {
    if (!slot())
        slot() = backend::makeSounds();
    return *slot();
}

void setSounds(std::unique_ptr<Sounds> sounds) {
    slot() = std::move(sounds);
}

} // namespace kivro::Platform
