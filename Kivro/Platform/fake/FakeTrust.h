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
    bool accessibilityOn() const override { return accessibility; }
    bool requestAccessibility() override {
        ++accessibilityRequests;
        setAccessibility(true);
        return true;
    }
    // As the desktop tells a change.
    void setAccessibility(bool on) {
        if (accessibility == on)
            return;
        accessibility = on;
        emit accessibilityChanged(on);
    }
    bool canMonitorInput() override {
        ++inputChecks;
        return input;
    }
};

} // namespace kivro
