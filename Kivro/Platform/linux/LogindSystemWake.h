#pragma once

#include "Kivro/Platform/SystemWake.h"

namespace kivro {

// logind's PrepareForSleep(false) on the system bus, sent as the computer resumes.
class LogindSystemWake final : public SystemWake {
    Q_OBJECT
public:
    bool start() override;

private slots:
    void onPrepareForSleep(bool sleeping);

private:
    bool m_started = false;
};

} // namespace kivro
