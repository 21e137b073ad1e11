#pragma once

#include "Kivro/Platform/SystemWake.h"

namespace kivro {

// Wakes when told to.
class FakeSystemWake final : public SystemWake {
public:
    bool start() override {
        started = true;
        return true;
    }
    void wake() { emit woke(); }

    bool started = false;
};

} // namespace kivro
