#include "Kivro/Platform/WakeupTrace.h"

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

#include <glib.h>
#include <xcb/xcb.h>

#include <cxxabi.h>
#include <sys/resource.h>

#include <cstdlib>
#include <memory>

namespace kivro {

Q_LOGGING_CATEGORY(lcWakeups, "com.nelu.kivro.wakeups", QtWarningMsg)

namespace {

QString className(const QObject* object) {
    return object ? QString::fromLatin1(object->metaObject()->className()) : QStringLiteral("nothing");
}

// A timer or notifier by its name, else by the object that owns it.
QString owner(const QObject* object) {
    if (!object->objectName().isEmpty())
        return object->objectName();
    if (const QObject* parent = object->parent())
        return className(parent);
    return className(object);
}

QString source(const QObject* receiver, const QEvent* event) {
    switch (event->type()) {
    case QEvent::Timer:
        if (const auto* timer = qobject_cast<const QTimer*>(receiver)) {
            if (timer->isSingleShot())
                return QStringLiteral("timer %1 once").arg(owner(timer));
            return QStringLiteral("timer %1 every %2 ms").arg(owner(timer)).arg(timer->interval());
        }
        return QStringLiteral("timer of %1").arg(className(receiver));
    case QEvent::SockAct:
        return QStringLiteral("socket of %1").arg(owner(receiver));
    case QEvent::MetaCall:
        return QStringLiteral("call to %1").arg(owner(receiver));
    default:
        return QStringLiteral("event %1 to %2").arg(int(event->type())).arg(className(receiver));
    }
}

// The times this thread has given up the CPU to wait.
long waits() {
    rusage usage{};
    ::getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw;
}

// Told by the event loop's own wait (its poll) when the thread slept and woke; what it handles
// first after that is what woke it. A wait inside the handling (a round trip to the display
// server while a frame is drawn) is no wakeup: the thread was up already.
class Tracer final : public QObject, public QAbstractNativeEventFilter {
public:
    explicit Tracer(QObject* parent) : QObject(parent) {}

    void aboutToPoll() {
        // A wakeup that brought nothing this loop handles (a wake-up from another thread with no
        // event for it, a source of another library) is still a wakeup.
        if (m_woken)
            woken(QStringLiteral("nothing seen"));
    }
    void polled(bool slept) { m_woken = slept; }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType())
            qCDebug(lcWakeups).noquote() << "paint:" << className(watched);
        // An object deleted later is the loop's own housekeeping, never why it woke.
        else if (m_woken && event->type() != QEvent::DeferredDelete)
            woken(source(watched, event));
        return false;
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (m_woken && type == "xcb_generic_event_t") {
            const auto* event = static_cast<const xcb_generic_event_t*>(message);
            woken(QStringLiteral("display server event %1").arg(event->response_type & 0x7f));
        }
        return false;
    }

private:
    void woken(const QString& by) {
        m_woken = false;
        qCDebug(lcWakeups).noquote() << "wakeup:" << by;
    }

    bool m_woken = false;
};

Tracer* g_tracer = nullptr;
GPollFunc g_poll = nullptr;

gint tracedPoll(GPollFD* fds, guint count, gint timeout) {
    g_tracer->aboutToPoll();
    const long before = waits();
    const gint ready = g_poll(fds, count, timeout);
    g_tracer->polled(timeout != 0 && waits() > before);
    return ready;
}

} // namespace

void WakeupTrace::installIfEnabled() {
    QCoreApplication* app = QCoreApplication::instance();
    if (g_tracer || !lcWakeups().isDebugEnabled() || !app)
        return;
    // The GUI thread's loop runs on GLib's default context; its poll is where the thread sleeps.
    const QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(app->thread());
    if (!dispatcher || !dispatcher->inherits("QEventDispatcherGlib")) {
        qCWarning(lcWakeups) << "wakeups are traced on GLib's event loop only";
        return;
    }
    g_tracer = new Tracer(app);
    app->installEventFilter(g_tracer);
    app->installNativeEventFilter(g_tracer);
    GMainContext* context = g_main_context_default();
    g_poll = g_main_context_get_poll_func(context);
    g_main_context_set_poll_func(context, tracedPoll);
}

void WakeupTrace::nameTimer(QObject* timer, const std::function<void()>& callback) {
    if (!g_tracer || !callback)
        return;
    const char* mangled = callback.target_type().name();
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                     &std::free);
    timer->setObjectName(QString::fromLatin1(status == 0 && name ? name.get() : mangled));
}

} // namespace kivro
