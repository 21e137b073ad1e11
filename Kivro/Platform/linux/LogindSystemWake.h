#pragma once

#include "Kivro/Platform/SystemWake.h"

#include <QDBusConnection>

namespace kivro {

// logind's PrepareForSleep(false) on the system bus, sent as the computer resumes.
class LogindSystemWake final : public SystemWake {
    Q_OBJECT
public:
    explicit LogindSystemWake(QDBusConnection bus = QDBusConnection::systemBus()) : m_bus(std::move(bus)) {}

    bool start() override;

private slots:
    void onPrepareForSleep(bool sleeping);

private:
    QDBusConnection m_bus;
    bool m_started = false;
};

} // namespace kivro
