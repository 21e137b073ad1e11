#pragma once

#include "Kivro/Platform/KeyMonitor.h"
#include "Kivro/Platform/fake/FakeInstall.h"

namespace kivro {

class FakeKeyMonitor final : public FakeInstall<KeyMonitor> {
    Q_OBJECT
public:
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
    SpecialKey m_specialKey = SpecialKey::rightAlt;
};

} // namespace kivro
