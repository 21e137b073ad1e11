#pragma once

#include "Kivro/Platform/KeyMonitor.h"

namespace kivro {

class FakeKeyMonitor final : public KeyMonitor {
    Q_OBJECT
public:
    bool refuse = false;
    int installs = 0;

    bool install() override {
        if (refuse)
            return false;
        if (!m_installed)
            ++installs;
        m_installed = true;
        return true;
    }
    void remove() override { m_installed = false; }
    bool isInstalled() const override { return m_installed; }
    SpecialKey specialKey() const override { return m_specialKey; }

    // The layout changes which key is the special key.
    void setSpecialKey(SpecialKey key) {
        m_specialKey = key;
        emit specialKeyChanged();
    }

    // Delivers `event` as the desktop would, only while installed.
    void send(Event event) {
        if (m_installed)
            emit keyEvent(event);
    }

private:
    bool m_installed = false;
    SpecialKey m_specialKey = SpecialKey::rightAlt;
};

} // namespace kivro
