#pragma once

#include "Kivro/Platform/KeyPresses.h"
#include "Kivro/Platform/fake/FakeInstall.h"

namespace kivro {

class FakeKeyPresses final : public FakeInstall<KeyPresses> {
    Q_OBJECT
public:
    // A key press as the desktop would report it, only while installed.
    void press() {
        if (m_installed)
            emit pressed();
    }
};

} // namespace kivro
