#include "Kivro/Platform/BluetoothAudio.h"

namespace kivro::Platform {

namespace backend {
std::unique_ptr<BluetoothAudio> makeBluetoothAudio();
}

namespace {
std::unique_ptr<BluetoothAudio>& slot() {
    static std::unique_ptr<BluetoothAudio> instance;
    return instance;
}
} // namespace

BluetoothAudio& bluetoothAudio() {
    if (!slot())
        slot() = backend::makeBluetoothAudio();
    return *slot();
}

void setBluetoothAudio(std::unique_ptr<BluetoothAudio> bluetooth) {
    slot() = std::move(bluetooth);
}

} // namespace kivro::Platform
