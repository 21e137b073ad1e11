#pragma once

#include "Kivro/Platform/SoundServer.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace kivro {

class Settings;

// The sound output devices, the default devices and the microphone mute of the default input.
// A device without a mute of its own is muted by turning its volume to 0; the level it had is kept
// under "micVolumeBeforeMute" and restored on unmute. GUI thread only.
struct AudioDevices {
    using Device = SoundServer::Device;
    enum class Selector { defaultOutput, defaultInput };

    // Every device that can play sound, in the server's order.
    static std::vector<Device> outputs();
    // None when there is no such device (or no sound server).
    static std::optional<std::uint32_t> defaultDevice(Selector selector);
    // Makes `id` the default output; false when the server refused.
    static bool setDefaultOutput(std::uint32_t id);

    static bool micMuted();
    // `settings` keeps the level of a microphone muted through its volume.
    static void setMicMuted(Settings& settings, bool muted);

private:
    static std::optional<double> inputVolume(std::uint32_t id);
};

} // namespace kivro
