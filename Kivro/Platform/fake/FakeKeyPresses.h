#pragma once

#include "Kivro/Platform/KeyPresses.h"

namespace kivro {

class FakeKeyPresses final : public KeyPresses {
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

    // A key press as the desktop would report it, only while installed.
    void press() {
        if (m_installed)
            emit pressed();
    }

private:
    bool m_installed = false;
};

} // namespace kivro
