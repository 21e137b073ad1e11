#pragma once

#include "Kivro/Platform/BluetoothAudio.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

namespace kivro {

// BlueZ on the system bus: a device whose Device1.Connected turns true is announced with its class,
// alias and name; the battery is Battery1.Percentage. Only BlueZ's own signals are heard.
class BluezBluetoothAudio final : public BluetoothAudio {
    Q_OBJECT
public:
    explicit BluezBluetoothAudio(QDBusConnection bus = QDBusConnection::systemBus());

    void setWatching(bool on) override;
    bool watching() const override { return m_watching; }
    std::optional<int> battery(const QString& device) override;

private slots:
    void onProperties(const QString& interface, const QVariantMap& changed, const QStringList& invalidated,
                      const QDBusMessage& message);

private:
    std::optional<QVariant> property(const QString& device, const QString& interface, const QString& name);

    QDBusConnection m_bus;
    bool m_watching = false;
};

} // namespace kivro
