#pragma once

#include <QLoggingCategory>

#include <functional>

class QObject;

namespace kivro {

// With its debug messages on ("com.nelu.kivro.wakeups.debug=true"), every time the GUI thread
// wakes from waiting it logs "wakeup: " and what woke it (a timer by its owner, a socket, a call
// from another thread, a message of the display server), and every widget it paints "paint: " and
// the widget's class: what an idle app keeps waking up and drawing for. Off, it costs nothing.
Q_DECLARE_LOGGING_CATEGORY(lcWakeups)

namespace WakeupTrace {
// Starts tracing when the category's debug messages are on; call once the application object exists.
void installIfEnabled();
// Names a timer after the code its callback comes from, so its wakeups say whose they are; only
// while tracing.
void nameTimer(QObject* timer, const std::function<void()>& callback);
} // namespace WakeupTrace

} // namespace kivro
