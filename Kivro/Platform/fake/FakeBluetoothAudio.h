#pragma once

#include "Kivro/Platform/BluetoothAudio.h"

#include <map>

namespace kivro {

class FakeBluetoothAudio final : public BluetoothAudio {
public:
    void setWatching(bool on) override {
        if (on && !m_watching)
            ++registrations;
        m_watching = on;
    }
    bool watching() const override { return m_watching; }
    void battery(const QString& device, QObject*, std::function<void(std::optional<int>)> done) override {
        auto it = batteries.find(device);
        done(it == batteries.end() ? std::nullopt : std::optional<int>(it->second));
    }
    // Announces a connection, as the system would, only while watching.
    void connect(const QString& device, std::optional<std::uint32_t> deviceClass, const QString& alias,
                 const QString& name = {}) {
        if (m_watching)
            emit connected(device, deviceClass, alias, name);
    }

    std::map<QString, int> batteries;
    int registrations = 0;

private:
    bool m_watching = false;
};

} // namespace kivro
