#pragma once

#include "Kivro/Platform/Trust.h"

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QStringList>
#include <QVariantMap>

namespace kivro {

// Accessibility: the AT-SPI bus answers on the session bus and reports accessibility enabled.
// Its state is followed from the bus launcher's property changes and its coming and going, so the
// GUI thread reads it without a call.
// Input: our X connection has XInput 2.2.
class LinuxTrust final : public Trust {
    Q_OBJECT
public:
    explicit LinuxTrust(const QDBusConnection& bus = QDBusConnection::sessionBus());

    bool isAccessibilityTrusted() override;
    bool accessibilityOn() const override { return m_on; }
    bool requestAccessibility() override;
    bool canMonitorInput() override;

private slots:
    void propertiesChanged(const QString& interface, const QVariantMap& changed,
                           const QStringList& invalidated);

private:
    void follow();
    void ask();
    void heard(bool on);

    QDBusConnection m_bus;
    bool m_on = false;
};

} // namespace kivro
