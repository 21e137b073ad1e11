#pragma once

#include "Kivro/Platform/LockEvents.h"

namespace kivro {

class FakeLockEvents final : public LockEvents {
public:
    bool start() override {
        started = true;
        return true;
    }
    void lock() { emit lockChanged(true); }
    void unlock() { emit lockChanged(false); }

    bool started = false;
};

} // namespace kivro
