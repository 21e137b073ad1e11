#include "Kivro/Platform/SoundServer.h"

namespace kivro::Platform {

namespace backend {
std::unique_ptr<SoundServer> makeSoundServer();
}

namespace {
std::unique_ptr<SoundServer>& slot() {
    static std::unique_ptr<SoundServer> instance;
    return instance;
}
} // namespace

SoundServer& soundServer() {
    if (!slot())
        slot() = backend::makeSoundServer();
    return *slot();
}

void setSoundServer(std::unique_ptr<SoundServer> server) {
    slot() = std::move(server);
}

} // namespace kivro::Platform
