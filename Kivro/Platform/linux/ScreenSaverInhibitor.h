#pragma once

#include "Kivro/Platform/DisplaySleep.h"

#include <QDBusConnection>
#include <QObject>

#include <optional>

namespace kivro {

// Asks the desktop's screen saver service for an inhibition ("Kivro", "Kivro: keep awake") and
// gives it back by its cookie. Without that service the X screen-saver extension is suspended
// instead, which also holds off DPMS blanking. Nothing waits for the service.
class ScreenSaverInhibitor final : public QObject, public DisplaySleep {
    Q_OBJECT
public:
    explicit ScreenSaverInhibitor(QDBusConnection bus = QDBusConnection::sessionBus());
    ~ScreenSaverInhibitor() override;

    bool inhibit() override;
    void release() override;

private:
    bool setXSuspended(bool suspended);

    QDBusConnection m_bus;
    std::optional<quint32> m_cookie;
    bool m_wanted = false;
    bool m_xSuspended = false;
};

} // namespace kivro
