#pragma once

#include "Kivro/Platform/Backlight.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <filesystem>

namespace kivro {

// The first backlight under /sys/class/backlight (firmware before platform before raw devices,
// as the kernel ranks them), read from sysfs and written through logind's session
// SetBrightness, which needs no privileges for the session's own seat.
class LogindBacklight final : public Backlight {
public:
    explicit LogindBacklight(std::filesystem::path root = "/sys/class/backlight",
                             QString session = QStringLiteral("/org/freedesktop/login1/session/auto"),
                             QDBusConnection bus = QDBusConnection::systemBus());

    std::optional<std::string> builtin() override;
    std::optional<double> brightness(const std::string& device) override;
    bool setBrightness(const std::string& device, double level, std::function<void(bool)> done) override;

private:
    std::optional<long long> readNumber(const std::string& device, const char* file) const;

    std::filesystem::path m_root;
    QString m_session;
    QDBusConnection m_bus;
    // Set by logind's first refusal: the keys go back to the desktop.
    bool m_refused = false;
    QObject m_replies; // where logind's answers arrive; they are dropped with it
};

} // namespace kivro
