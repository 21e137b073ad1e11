#pragma once

#include "Kivro/Platform/DisplaySleep.h"

namespace kivro {

// Counts holds; `refuse` makes inhibit() fail.
class FakeDisplaySleep final : public DisplaySleep {
public:
    bool inhibit() override {
        ++inhibits;
        if (refuse)
            return false;
        held = true;
        return true;
    }
    void release() override {
        ++releases;
        held = false;
    }

    bool refuse = false;
    bool held = false;
    int inhibits = 0;
    int releases = 0;
};

} // namespace kivro
