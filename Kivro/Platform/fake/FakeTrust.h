#pragma once

#include "Kivro/Platform/Trust.h"

namespace kivro {

class FakeTrust final : public Trust {
public:
    bool accessibility = true;
    bool input = true;
    int inputChecks = 0;

    int accessibilityRequests = 0;

    bool isAccessibilityTrusted() override { return accessibility; }
    bool requestAccessibility() override {
        ++accessibilityRequests;
        accessibility = true;
        return true;
    }
    bool canMonitorInput() override {
        ++inputChecks;
        return input;
    }
};

} // namespace kivro
