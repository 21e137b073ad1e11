#pragma once

#include "Kivro/Platform/Sounds.h"

struct ca_context;

namespace kivro {

// libcanberra with the desktop's sound theme (freedesktop's as the fallback). The context is
// opened on the first sound; when it cannot be, every sound is silence.
class CanberraSounds final : public Sounds {
public:
    CanberraSounds() = default;
    ~CanberraSounds() override;
    CanberraSounds(const CanberraSounds&) = delete;
    CanberraSounds& operator=(const CanberraSounds&) = delete;

    void play(const std::string& event) override;

private:
    ca_context* m_context = nullptr;
    bool m_failed = false;
};

} // namespace kivro
