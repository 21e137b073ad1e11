#pragma once

#include "Kivro/Platform/MediaKeys.h"

namespace kivro {

class FakeMediaKeys final : public MediaKeys {
    Q_OBJECT
public:
    // Keys another program holds.
    std::set<int> taken;
    std::set<int> held;
    bool caps = false;
    bool watching = false;
    int grabCalls = 0;

    std::set<int> grab(const std::set<int>& codes) override {
        ++grabCalls;
        held.clear();
        for (int code : codes) {
            if (!taken.contains(code))
                held.insert(code);
        }
        return held;
    }
    bool capsLock() override { return caps; }
    void watchCapsLock(bool on) override { watching = on; }

    // A press and its release of a held key.
    void press(int code, bool fine = false) {
        if (held.contains(code))
            emit pressed(code, fine);
    }
    void release(int code) {
        if (held.contains(code))
            emit released(code);
    }
    void setCaps(bool on) {
        caps = on;
        if (watching)
            emit capsLockChanged(on);
    }
};

} // namespace kivro
