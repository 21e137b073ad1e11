#pragma once

namespace kivro {

// What the fakes of installable key listeners share: an install the test can refuse, counted once
// per install, and events sent only while installed.
template <class Interface> class FakeInstall : public Interface {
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

protected:
    bool m_installed = false;
};

} // namespace kivro
