#pragma once

#include "Kivro/Platform/Service.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kivro {

// The desktop's sound server: its output devices, the default output and input, and their volume
// and mute. Every read answers at once; a server that is not reachable answers "not available"
// (no devices, no default, absent values, false). Writes return true only when the server took
// them. GUI thread only.
class SoundServer {
public:
    struct Device {
        std::uint32_t id = 0;
        std::string name;

        bool operator==(const Device&) const = default;
    };
    enum class Direction { output, input };

    virtual ~SoundServer() = default;

    // The devices that can play sound, in the server's order.
    virtual std::vector<Device> outputs() = 0;
    virtual std::optional<std::uint32_t> defaultDevice(Direction direction) = 0;
    virtual bool setDefaultOutput(std::uint32_t id) = 0;

    // The level from 0 to 1 (the loudest channel); absent when the device has no volume.
    virtual std::optional<double> volume(Direction direction, std::uint32_t id) = 0;
    virtual bool volumeSettable(Direction direction, std::uint32_t id) = 0;
    // Sets every channel to `level`.
    virtual bool setVolume(Direction direction, std::uint32_t id, double level) = 0;

    virtual bool hasMute(Direction direction, std::uint32_t id) = 0;
    virtual bool muteSettable(Direction direction, std::uint32_t id) = 0;
    // Absent when the device has no mute or the read fails.
    virtual std::optional<bool> muted(Direction direction, std::uint32_t id) = 0;
    virtual bool setMuted(Direction direction, std::uint32_t id, bool muted) = 0;
};

namespace Platform {
// The process's sound server: PulseAudio (or PipeWire's server for its clients) through libpulse.
template <> std::unique_ptr<SoundServer> backend::make<SoundServer>();
inline SoundServer& soundServer() {
    return service<SoundServer>();
}
// Replaces it (tests).
inline void setSoundServer(std::unique_ptr<SoundServer> server) {
    setService(std::move(server));
}
} // namespace Platform

} // namespace kivro
