#pragma once

#include "Kivro/Platform/BluetoothAudio.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

namespace kivro {

// BlueZ on the system bus: a device whose Device1.Connected turns true is announced with its class,
// alias and name; the battery is Battery1.Percentage. Only BlueZ's own signals are heard, and
// nothing waits for BlueZ's answers.
class BluezBluetoothAudio final : public BluetoothAudio {
    Q_OBJECT
public:
    explicit BluezBluetoothAudio(QDBusConnection bus = QDBusConnection::systemBus());

    void setWatching(bool on) override;
    bool watching() const override { return m_watching; }
    void battery(const QString& device, QObject* context,
                 std::function<void(std::optional<int>)> done) override;

private slots:
    void onProperties(const QString& interface, const QVariantMap& changed, const QStringList& invalidated,
                      const QDBusMessage& message);

private:
    QDBusConnection m_bus;
    bool m_watching = false;
};

} // namespace kivro
