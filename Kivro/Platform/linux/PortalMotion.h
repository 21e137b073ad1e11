#pragma once

#include "Kivro/Platform/Motion.h"

#include <QDBusConnection>
#include <QDBusMessage>

namespace kivro {

// "enable-animations" of the desktop interface settings, read through the XDG desktop portal
// while it runs (never started for it) and followed as it changes. Without a portal, motion is
// not reduced.
class PortalMotion final : public Motion {
    Q_OBJECT
public:
    explicit PortalMotion(QDBusConnection bus);

    bool reduceMotion() const override { return m_reduce; }

private slots:
    void settingChanged(const QDBusMessage& message);

private:
    void read();
    void set(bool reduce);

    QDBusConnection m_bus;
    bool m_reduce = false;
};

} // namespace kivro
