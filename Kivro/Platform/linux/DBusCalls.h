#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>

#include <functional>

namespace kivro::dbus {

enum class Start { never, ifNeeded };

// Sends `call` without waiting: `done` gets the reply or the error later on `context`'s thread, and
// never once `context` is gone. By default the bus starts no service for it: a name nobody owns
// answers with an error at once.
void send(const QDBusConnection& bus, QDBusMessage call, QObject* context,
          std::function<void(const QDBusMessage&)> done, int timeoutMs = -1, Start start = Start::never);

// Whether `name` has an owner on `bus`, asked of the bus itself (which starts nothing for it).
void hasOwner(const QDBusConnection& bus, const QString& name, QObject* context,
              std::function<void(bool)> done);

bool isReply(const QDBusMessage& message);

} // namespace kivro::dbus
