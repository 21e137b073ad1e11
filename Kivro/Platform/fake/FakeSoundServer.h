#pragma once

#include "Kivro/Platform/SoundServer.h"

#include <map>

namespace kivro {

// Sound devices held in memory. A device lacks a volume or mute when that optional is empty;
// `refuseWrites` makes every write fail and change nothing, like a server that says no.
class FakeSoundServer final : public SoundServer {
public:
    struct Fake {
        std::string name;
        bool output = true;
        std::optional<double> volume = 0.5;
        bool volumeSettable = true;
        std::optional<bool> muted = false;
        bool muteSettable = true;
    };

    std::vector<Device> outputs() override {
        std::vector<Device> list;
        for (const auto& [id, device] : devices)
            if (device.output)
                list.push_back({id, device.name});
        return list;
    }
    std::optional<std::uint32_t> defaultDevice(Direction direction) override {
        return direction == Direction::output ? defaultOutput : defaultInput;
    }
    bool setDefaultOutput(std::uint32_t id) override {
        if (refuseWrites || !devices.contains(id))
            return false;
        defaultOutput = id;
        return true;
    }
    std::optional<double> volume(Direction, std::uint32_t id) override {
        auto it = devices.find(id);
        return it == devices.end() ? std::nullopt : it->second.volume;
    }
    bool volumeSettable(Direction, std::uint32_t id) override {
        auto it = devices.find(id);
        return it != devices.end() && it->second.volume && it->second.volumeSettable;
    }
    bool setVolume(Direction direction, std::uint32_t id, double level) override {
        ++writes;
        if (refuseWrites || !volumeSettable(direction, id))
            return false;
        devices[id].volume = level;
        return true;
    }
    bool hasMute(Direction, std::uint32_t id) override {
        auto it = devices.find(id);
        return it != devices.end() && it->second.muted.has_value();
    }
    bool muteSettable(Direction direction, std::uint32_t id) override {
        return hasMute(direction, id) && devices[id].muteSettable;
    }
    std::optional<bool> muted(Direction, std::uint32_t id) override {
        auto it = devices.find(id);
        return it == devices.end() ? std::nullopt : it->second.muted;
    }
    bool setMuted(Direction direction, std::uint32_t id, bool value) override {
        ++writes;
        if (refuseWrites || !muteSettable(direction, id))
            return false;
        devices[id].muted = value;
        return true;
    }

    std::map<std::uint32_t, Fake> devices;
    std::optional<std::uint32_t> defaultOutput;
    std::optional<std::uint32_t> defaultInput;
    bool refuseWrites = false;
    int writes = 0;
};

} // namespace kivro
