#include "Kivro/Platform/linux/AccessibilityModule/AtspiAccessibility.h"

#include "Kivro/Platform/linux/AccessibilityModule/AtspiRoles.h"

#include "KivroCore/AI/FieldSnapshot.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <atspi/atspi.h>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <future>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

// libatspi's records of its running main loop and of the context it was given: exported, not
// declared in its headers. Weak, so a library without them only costs the cache.
extern "C" GMainLoop* atspi_main_loop __attribute__((weak));
extern "C" GMainContext* atspi_main_context __attribute__((weak));

namespace kivro {
namespace {
// The accessibility thread's context while it runs, already while libatspi starts.
std::atomic<GMainContext*> atspiContext{nullptr};
} // namespace
} // namespace kivro

// libatspi attaches its bus connection while it starts, and later each app's own connection, to
// the process's default main context, which the GUI thread runs: their dispatch, and with it
// libatspi, would run there, where a peer that stops answering holds up the whole app. This takes
// the place of libatspi's exported function and hands those connections to the thread's context.
// (Where a second copy of this code is loaded, libatspi may call the other copy: its context is
// then the one libatspi was given.)
extern "C" void atspi_dbus_connection_setup_with_g_main(DBusConnection* connection, GMainContext* context) {
    using Setup = void (*)(DBusConnection*, GMainContext*);
    static const auto libatspis =
        reinterpret_cast<Setup>(dlsym(RTLD_NEXT, "atspi_dbus_connection_setup_with_g_main"));
    if (!libatspis)
        return;
    GMainContext* own = kivro::atspiContext.load();
    if (!own && &atspi_main_context)
        own = atspi_main_context;
    if (own && (!context || context == g_main_context_default()))
        context = own;
    libatspis(connection, context);
}

namespace kivro {

Q_LOGGING_CATEGORY(lcAccessibility, "com.nelu.kivro.accessibility")

namespace {

constexpr int kRequestTimeoutMs = 250;
// Longer values are read as their first 100,001 characters: enough to tell "over 100,000".
constexpr int kMaxValueCharacters = 100001;
constexpr int kMaxChildren = 2000;
constexpr int kFocusSearchNodes = 600;
constexpr int kFocusSearchDepth = 30;
constexpr int kMaxParents = 25;
constexpr std::chrono::milliseconds kNearbyBudget{120};
// How long the quit waits for the thread; a call stuck on the bus keeps it longer.
constexpr std::chrono::seconds kQuitWait{1};

// A GObject reference released when the holder goes.
struct Unref {
    void operator()(void* object) const {
        if (object)
            g_object_unref(object);
    }
};
template <typename T> using GRef = std::unique_ptr<T, Unref>;

// Takes a GError, logs nothing (another app's failure is routine) and tells whether there was one.
bool failed(GError*& error) {
    if (!error)
        return false;
    g_error_free(error);
    error = nullptr;
    return true;
}

std::string takeString(gchar* text) {
    if (!text)
        return {};
    std::string out(text);
    g_free(text);
    return out;
}

// Object-replacement characters stand for embedded objects, not text.
std::string withoutReplacementCharacters(std::string text) {
    static constexpr std::string_view fffc = "\xEF\xBF\xBC";
    std::size_t at = 0;
    while ((at = text.find(fffc, at)) != std::string::npos)
        text.erase(at, fffc.size());
    return text;
}

struct States {
    bool focused = false, multiLine = false, editable = false, active = false, showing = false;
    bool defunct = false;
};

States statesOf(AtspiAccessible* object) {
    States s;
    GRef<AtspiStateSet> set(atspi_accessible_get_state_set(object));
    if (!set)
        return s;
    s.focused = atspi_state_set_contains(set.get(), ATSPI_STATE_FOCUSED);
    s.multiLine = atspi_state_set_contains(set.get(), ATSPI_STATE_MULTI_LINE);
    s.editable = atspi_state_set_contains(set.get(), ATSPI_STATE_EDITABLE);
    s.active = atspi_state_set_contains(set.get(), ATSPI_STATE_ACTIVE);
    s.showing = atspi_state_set_contains(set.get(), ATSPI_STATE_SHOWING);
    s.defunct = atspi_state_set_contains(set.get(), ATSPI_STATE_DEFUNCT);
    return s;
}

std::int64_t pidOf(AtspiAccessible* object) {
    GError* error = nullptr;
    const guint pid = atspi_accessible_get_process_id(object, &error);
    return failed(error) ? 0 : static_cast<std::int64_t>(pid);
}

std::string objectAttribute(AtspiAccessible* object, const char* name) {
    GError* error = nullptr;
    GHashTable* table = atspi_accessible_get_attributes(object, &error);
    if (failed(error) || !table)
        return {};
    std::string out;
    if (auto* value = static_cast<const char*>(g_hash_table_lookup(table, name)))
        out = value;
    g_hash_table_unref(table);
    return out;
}

MappedRole roleOf(AtspiAccessible* object, const States& states) {
    GError* error = nullptr;
    const AtspiRole role = atspi_accessible_get_role(object, &error);
    if (failed(error))
        return {};
    std::string xmlRoles;
    if (role == ATSPI_ROLE_ENTRY || role == ATSPI_ROLE_TEXT)
        xmlRoles = objectAttribute(object, "xml-roles");
    return mapAtspiRole(role, states.multiLine, states.editable, xmlRoles);
}

// The text content, at most `limit` characters. `unanswered` tells a text the app did not give
// (a hang, a crash) from an element without text.
std::optional<std::string> textOf(AtspiAccessible* object, int limit, bool* unanswered = nullptr) {
    GRef<AtspiText> text(atspi_accessible_get_text_iface(object));
    if (!text)
        return std::nullopt;
    GError* error = nullptr;
    const gint count = atspi_text_get_character_count(text.get(), &error);
    if (failed(error) || count < 0) {
        if (unanswered)
            *unanswered = true;
        return std::nullopt;
    }
    gchar* raw = atspi_text_get_text(text.get(), 0, std::min(count, limit), &error);
    if (failed(error)) {
        if (unanswered)
            *unanswered = true;
        return std::nullopt;
    }
    return withoutReplacementCharacters(takeString(raw));
}

std::optional<std::string> nameOf(AtspiAccessible* object) {
    GError* error = nullptr;
    gchar* name = atspi_accessible_get_name(object, &error);
    if (failed(error))
        return std::nullopt;
    return takeString(name);
}

std::optional<std::string> descriptionOf(AtspiAccessible* object) {
    GError* error = nullptr;
    gchar* description = atspi_accessible_get_description(object, &error);
    if (failed(error))
        return std::nullopt;
    return takeString(description);
}

struct Selection {
    int start = 0;
    int end = 0;
};

std::optional<Selection> selectionOf(AtspiText* text) {
    GError* error = nullptr;
    const gint count = atspi_text_get_n_selections(text, &error);
    if (failed(error) || count < 1)
        return std::nullopt;
    AtspiRange* range = atspi_text_get_selection(text, 0, &error);
    if (failed(error) || !range)
        return std::nullopt;
    Selection s{std::min(range->start_offset, range->end_offset),
                std::max(range->start_offset, range->end_offset)};
    g_free(range);
    if (s.start < 0 || s.end <= s.start)
        return std::nullopt;
    return s;
}

std::string selectedTextOf(AtspiAccessible* object) {
    GRef<AtspiText> text(atspi_accessible_get_text_iface(object));
    if (!text)
        return {};
    auto selection = selectionOf(text.get());
    if (!selection)
        return {};
    GError* error = nullptr;
    const int end = std::min(selection->end, selection->start + kMaxValueCharacters);
    gchar* raw = atspi_text_get_text(text.get(), selection->start, end, &error);
    if (failed(error))
        return {};
    return withoutReplacementCharacters(takeString(raw));
}

std::optional<std::string> absoluteUrl(const std::string& text) {
    if (text.empty())
        return std::nullopt;
    const QUrl url(QString::fromStdString(text), QUrl::StrictMode);
    if (!url.isValid() || url.isRelative())
        return std::nullopt;
    return url.toString(QUrl::FullyEncoded).toStdString();
}

std::optional<std::string> documentUrl(AtspiAccessible* object) {
    GRef<AtspiDocument> document(atspi_accessible_get_document_iface(object));
    if (!document)
        return std::nullopt;
    for (const char* key : {"DocURL", "URI"}) {
        GError* error = nullptr;
        gchar* value =
            atspi_document_get_document_attribute_value(document.get(), const_cast<gchar*>(key), &error);
        if (failed(error))
            continue;
        if (auto url = absoluteUrl(takeString(value)))
            return url;
    }
    return std::nullopt;
}

GRef<AtspiAccessible> parentOf(AtspiAccessible* object) {
    GError* error = nullptr;
    AtspiAccessible* parent = atspi_accessible_get_parent(object, &error);
    if (failed(error))
        return nullptr;
    return GRef<AtspiAccessible>(parent);
}

int childCountOf(AtspiAccessible* object) {
    GError* error = nullptr;
    const gint count = atspi_accessible_get_child_count(object, &error);
    if (failed(error) || count < 0)
        return 0;
    return std::min(count, kMaxChildren);
}

GRef<AtspiAccessible> childAt(AtspiAccessible* object, int index) {
    GError* error = nullptr;
    AtspiAccessible* child = atspi_accessible_get_child_at_index(object, index, &error);
    if (failed(error))
        return nullptr;
    return GRef<AtspiAccessible>(child);
}

bool finite(double v) {
    return std::isfinite(v);
}

using Deadline = std::chrono::steady_clock::time_point;

// One element for the walks; used on the accessibility thread only. Children are fetched one
// request each from apps without a cache, so a huge list stops being fetched at the walk's
// deadline rather than after thousands of requests.
class AtspiElement final : public AXElement {
public:
    AtspiElement(GRef<AtspiAccessible> object, int valueLimit, Deadline deadline)
        : m_object(std::move(object)), m_limit(valueLimit), m_deadline(deadline) {}

    std::optional<Attributes> attributes(bool withGeometry) const override {
        const States states = statesOf(m_object.get());
        if (states.defunct)
            return std::nullopt;
        const MappedRole mapped = roleOf(m_object.get(), states);
        if (mapped.role.empty())
            return std::nullopt;
        Attributes a;
        a.role = mapped.role;
        a.subrole = mapped.subrole;
        // A password field's text is never asked for.
        if (mapped.subrole.empty())
            a.value = textOf(m_object.get(), m_limit);
        a.title = nameOf(m_object.get());
        // Labels that offer no text interface carry their text as their name.
        if (!a.value && (mapped.role == "AXStaticText" || mapped.role == "AXHeading"))
            a.value = a.title;
        a.description = descriptionOf(m_object.get());
        // Screen coordinates: only the differences to the window's own origin are used, and some
        // toolkits get the window-relative sizes wrong.
        if (withGeometry) {
            GRef<AtspiComponent> component(atspi_accessible_get_component_iface(m_object.get()));
            GError* error = nullptr;
            AtspiRect* rect =
                component ? atspi_component_get_extents(component.get(), ATSPI_COORD_TYPE_SCREEN, &error)
                          : nullptr;
            if (!failed(error) && rect) {
                if (finite(rect->x) && finite(rect->y) && rect->width >= 0 && rect->height >= 0) {
                    a.position = Point{static_cast<double>(rect->x), static_cast<double>(rect->y)};
                    a.size = Size{static_cast<double>(rect->width), static_cast<double>(rect->height)};
                }
            }
            g_free(rect);
        }
        return a;
    }

    std::vector<std::unique_ptr<AXElement>> children() const override {
        std::vector<std::unique_ptr<AXElement>> out;
        const int count = childCountOf(m_object.get());
        for (int i = 0; i < count && std::chrono::steady_clock::now() < m_deadline; ++i)
            if (auto child = childAt(m_object.get(), i))
                out.push_back(std::make_unique<AtspiElement>(std::move(child), m_limit, m_deadline));
        return out;
    }

    std::optional<std::string> url() const override { return documentUrl(m_object.get()); }

private:
    GRef<AtspiAccessible> m_object;
    int m_limit;
    Deadline m_deadline;
};

GRef<AtspiAccessible> ref(AtspiAccessible* object) {
    return GRef<AtspiAccessible>(object ? static_cast<AtspiAccessible*>(g_object_ref(object)) : nullptr);
}

// Whether `object` is a window (frame, dialog); nothing when its app does not answer.
std::optional<bool> isWindow(AtspiAccessible* object) {
    GError* error = nullptr;
    const AtspiRole role = atspi_accessible_get_role(object, &error);
    if (failed(error))
        return std::nullopt;
    return role == ATSPI_ROLE_FRAME || role == ATSPI_ROLE_WINDOW || role == ATSPI_ROLE_DIALOG;
}

} // namespace

// Owns libatspi: every libatspi call happens on `thread`.
struct AtspiAccessibility::Thread : std::enable_shared_from_this<AtspiAccessibility::Thread> {
    GMainContext* context = nullptr;
    GMainLoop* loop = nullptr; // thread-only
    std::thread thread;
    std::promise<bool> started;
    std::future<void> finished;
    bool available = false;

    // Thread-only state.
    GRef<AtspiAccessible> focused;
    AtspiEventListener* focusListener = nullptr;
    AtspiEventListener* windowListener = nullptr;
    AtspiEventListener* activeListener = nullptr;
    GRef<AtspiAccessible> activeObject;
    // What the bus last said came to the front (a window, or an element that took the focus) while
    // its app was too busy to say which window it is: asked again by the looks below.
    GRef<AtspiAccessible> heardInFront;
    int lookAgainStep = -1; // -1: no look pending
    GSource* lookAgainSource = nullptr;
    std::int64_t watchedPid = 0;
    std::map<std::int64_t, GRef<AtspiAccessible>> apps;

    // What activeWindow() answers on any thread.
    std::mutex activeMutex;
    std::optional<ActiveWindow> active;

    // GUI-side sink of window events.
    QPointer<AtspiAccessibility> owner;

    void post(std::function<void()> job) {
        auto* heap = new std::function<void()>(std::move(job));
        g_main_context_invoke_full(
            context, G_PRIORITY_DEFAULT,
            [](gpointer data) -> gboolean {
                (*static_cast<std::function<void()>*>(data))();
                return G_SOURCE_REMOVE;
            },
            heap, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
    }

    template <typename T> std::optional<T> callSync(std::function<T()> job, double capSeconds) {
        if (!available)
            return std::nullopt;
        auto promise = std::make_shared<std::promise<T>>();
        auto future = promise->get_future();
        post([promise, job = std::move(job)] { promise->set_value(job()); });
        if (future.wait_for(std::chrono::duration<double>(capSeconds)) != std::future_status::ready)
            return std::nullopt;
        return future.get();
    }

    // Runs `job` on the thread and hands its result to `done` on the GUI thread; nothing when the
    // cap passes first.
    template <typename T>
    void callAsync(std::function<T()> job, double capSeconds, std::function<void(std::optional<T>)> done) {
        auto delivered = std::make_shared<bool>(false);
        auto deliver = [delivered, done](std::optional<T> result) {
            if (*delivered)
                return;
            *delivered = true;
            done(std::move(result));
        };
        if (!available) {
            QTimer::singleShot(0, qApp, [deliver] { deliver(std::nullopt); });
            return;
        }
        QTimer::singleShot(static_cast<int>(capSeconds * 1000), qApp, [deliver] { deliver(std::nullopt); });
        post([job = std::move(job), deliver] {
            T result = job();
            if (QCoreApplication* app = QCoreApplication::instance())
                QMetaObject::invokeMethod(
                    app, [deliver, result] { deliver(result); }, Qt::QueuedConnection);
        });
    }

    void run() {
        g_main_context_push_thread_default(context);
        const int initResult = atspi_init();
        if (initResult != 0 && initResult != 1) {
            started.set_value(false);
            g_main_context_pop_thread_default(context);
            return;
        }
        atspi_set_main_context(context);
        // -1: no grace period for apps that started recently; a hung app is cut off at once.
        atspi_set_timeout(kRequestTimeoutMs, -1);
        focusListener = atspi_event_listener_new(
            [](AtspiEvent* event, void* self) {
                static_cast<Thread*>(self)->onFocus(event);
                g_boxed_free(ATSPI_TYPE_EVENT, event);
            },
            this, nullptr);
        GError* error = nullptr;
        atspi_event_listener_register(focusListener, "object:state-changed:focused", &error);
        const bool ok = !failed(error);
        activeListener = atspi_event_listener_new(
            [](AtspiEvent* event, void* self) {
                static_cast<Thread*>(self)->onActiveChange(event);
                g_boxed_free(ATSPI_TYPE_EVENT, event);
            },
            this, nullptr);
        for (const char* type : kActiveEventTypes) {
            atspi_event_listener_register(activeListener, type, &error);
            failed(error);
        }
        if (ok)
            post([this] {
                findActiveWindow();
                if (!activeObject)
                    lookAgainSoon();
            });
        started.set_value(ok);
        // libatspi keeps its per-app cache of roles, names, states and children (filled from the
        // apps' Cache.GetItems and kept fresh by their events) only while it sees its main loop
        // running; its own runner would run the process's default context, which Qt owns.
        loop = g_main_loop_new(context, FALSE);
        if (&atspi_main_loop)
            atspi_main_loop = loop;
        g_main_loop_run(loop);
        if (&atspi_main_loop)
            atspi_main_loop = nullptr;
        unwatch();
        atspi_event_listener_deregister(focusListener, "object:state-changed:focused", nullptr);
        g_object_unref(focusListener);
        for (const char* type : kActiveEventTypes)
            atspi_event_listener_deregister(activeListener, type, nullptr);
        g_object_unref(activeListener);
        if (lookAgainSource) {
            g_source_destroy(lookAgainSource);
            g_source_unref(std::exchange(lookAgainSource, nullptr));
        }
        focused.reset();
        activeObject.reset();
        heardInFront.reset();
        apps.clear();
        // Jobs posted during shutdown run now, so their releases happen here.
        while (g_main_context_iteration(context, FALSE)) {
        }
        g_main_context_pop_thread_default(context);
    }

    void onFocus(AtspiEvent* event) {
        if (!event->detail1 || !event->source)
            return;
        focused = ref(event->source);
        // Some apps never say their window became active; the focus moving into another app
        // says it for them.
        const std::int64_t pid = pidOf(event->source);
        bool elsewhere = false;
        {
            std::lock_guard guard(activeMutex);
            elsewhere = pid > 0 && (!active || active->pid != pid);
        }
        if (!elsewhere)
            return;
        // GTK 4 tells the focus before its element is on the bus: then the app's own window.
        auto window = enclosingWindow(event->source);
        if (!window)
            window = windowOf(pid);
        if (window)
            setActive(std::move(window));
        else
            lookAgainAt(event->source);
    }

    // Every window event, not each by name: a name's match rule holds the member as Qt and GTK 3
    // spell it ("Activate"), and GTK 4 sends it in lower case. GTK 4 also sends the window's
    // state change, as do the others.
    static constexpr const char* kActiveEventTypes[] = {"window:", "object:state-changed:active"};

    void onActiveChange(AtspiEvent* event) {
        if (!event->source)
            return;
        const std::string_view type(event->type ? event->type : "");
        bool nowActive = false;
        if (type.starts_with("window:activate"))
            nowActive = true;
        else if (type.starts_with("object:state-changed:active"))
            nowActive = event->detail1 != 0;
        else if (!type.starts_with("window:deactivate"))
            return;
        const bool isCurrent = activeObject && activeObject.get() == event->source;
        if (nowActive && !isCurrent) {
            const auto window = isWindow(event->source);
            if (!window)
                lookAgainAt(event->source); // no answer in time: a busy app is asked again
            else if (*window)
                setActive(ref(event->source));
        } else if (!nowActive) {
            if (heardInFront.get() == event->source)
                heardInFront.reset();
            if (isCurrent)
                setActive(nullptr);
        }
    }

    // The window with STATE_ACTIVE among every app's windows: what is in front before any event,
    // or when its app's events were missed. One that is still active stays: the scan only looks for
    // a window in front while none is known or the known one is no longer active.
    void findActiveWindow() {
        if (activeObject && statesOf(activeObject.get()).active)
            return;
        GRef<AtspiAccessible> desktop(atspi_get_desktop(0));
        const int appCount = desktop ? childCountOf(desktop.get()) : 0;
        for (int i = 0; i < appCount; ++i) {
            auto app = childAt(desktop.get(), i);
            const int windowCount = app ? childCountOf(app.get()) : 0;
            for (int j = 0; j < windowCount; ++j) {
                auto window = childAt(app.get(), j);
                if (window && statesOf(window.get()).active) {
                    setActive(std::move(window));
                    return;
                }
            }
        }
    }

    // A program's first window is active before its bridge joins the bus, so its activation is
    // never heard: while no window is active the apps are looked over again for a few seconds.
    static constexpr int kLookAgainMs[] = {100, 250, 500, 1000, 2000, 4000};
    // What was heard in front is asked after for longer, the last step apart: on a busy machine an
    // app may take many seconds to answer once it has told the bus.
    static constexpr int kHeardLooks = static_cast<int>(std::size(kLookAgainMs)) + 12;

    void lookAgainSoon() {
        if (lookAgainStep >= 0)
            return;
        lookAgainStep = 0;
        scheduleLookAgain();
    }

    // Looks again from the first step, first at `heard`'s window.
    void lookAgainAt(AtspiAccessible* heard) {
        heardInFront = ref(heard);
        if (lookAgainSource) {
            g_source_destroy(lookAgainSource);
            g_source_unref(lookAgainSource);
            lookAgainSource = nullptr;
        }
        lookAgainStep = 0;
        scheduleLookAgain();
    }

    void scheduleLookAgain() {
        const int step = std::min<int>(lookAgainStep, static_cast<int>(std::size(kLookAgainMs)) - 1);
        lookAgainSource = g_timeout_source_new(kLookAgainMs[step]);
        g_source_set_callback(
            lookAgainSource,
            [](gpointer self) -> gboolean {
                auto* thread = static_cast<Thread*>(self);
                g_source_unref(std::exchange(thread->lookAgainSource, nullptr));
                thread->lookAgain();
                return G_SOURCE_REMOVE;
            },
            this, nullptr);
        g_source_attach(lookAgainSource, context);
    }

    void lookAgain() {
        if (heardInFront) {
            // Newer news clears it (setActive), so what is still here is the latest.
            if (auto window = enclosingWindow(heardInFront.get()))
                setActive(std::move(window));
        } else {
            findActiveWindow();
        }
        ++lookAgainStep;
        const bool more = heardInFront
                              ? lookAgainStep < kHeardLooks
                              : !activeObject && lookAgainStep < static_cast<int>(std::size(kLookAgainMs));
        if (!more) {
            heardInFront.reset();
            lookAgainStep = -1;
            return;
        }
        scheduleLookAgain();
    }

    void setActive(GRef<AtspiAccessible> window) {
        std::optional<ActiveWindow> now;
        if (window) {
            ActiveWindow a;
            a.pid = pidOf(window.get());
            a.title = nameOf(window.get()).value_or(std::string());
            GError* error = nullptr;
            if (GRef<AtspiAccessible> app{atspi_accessible_get_application(window.get(), &error)};
                !failed(error) && app) {
                a.appName = takeString(atspi_accessible_get_name(app.get(), &error));
                failed(error);
                a.toolkit = takeString(atspi_accessible_get_toolkit_name(app.get(), &error));
                failed(error);
            }
            if (a.pid > 0)
                now = std::move(a);
        }
        if (now)
            heardInFront.reset();
        else if (window)
            heardInFront = std::move(window); // its app did not say whose it is: asked again
        activeObject = now ? std::move(window) : nullptr;
        if (heardInFront && lookAgainStep < 0)
            lookAgainAt(heardInFront.get());
        else if (!activeObject)
            lookAgainSoon();
        {
            std::lock_guard guard(activeMutex);
            if (active == now)
                return;
            if (now)
                qCDebug(lcAccessibility)
                    << "active window of" << now->pid << QString::fromStdString(now->appName);
            else
                qCDebug(lcAccessibility) << "no active window";
            active = std::move(now);
        }
        QPointer<AtspiAccessibility> target = owner;
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app,
                [target] {
                    if (target)
                        emit target->activeWindowChanged();
                },
                Qt::QueuedConnection);
    }

    static std::optional<WindowEvent> windowEventFor(const char* type, const AtspiEvent* event) {
        const std::string_view t(type ? type : "");
        if (t.starts_with("window:activate"))
            return WindowEvent::activate;
        if (t.starts_with("window:create"))
            return WindowEvent::create;
        if (t.starts_with("object:state-changed:focused"))
            return event->detail1 ? std::optional(WindowEvent::focus) : std::nullopt;
        if (t.starts_with("object:property-change:accessible-name"))
            return WindowEvent::nameChanged;
        if (t.starts_with("document:load-complete"))
            return WindowEvent::documentLoaded;
        if (t.starts_with("object:children-changed"))
            return WindowEvent::childrenChanged;
        return std::nullopt;
    }

    // "window:" for the same reason as the active window's events.
    static constexpr const char* kWindowEventTypes[] = {"window:", "object:state-changed:focused",
                                                        "object:property-change:accessible-name",
                                                        "document:load-complete", "object:children-changed"};

    void watch(std::int64_t pid) {
        unwatch();
        if (!pid)
            return;
        watchedPid = pid;
        windowListener = atspi_event_listener_new(
            [](AtspiEvent* event, void* self) {
                static_cast<Thread*>(self)->onWindowEvent(event);
                g_boxed_free(ATSPI_TYPE_EVENT, event);
            },
            this, nullptr);
        for (const char* type : kWindowEventTypes) {
            GError* error = nullptr;
            atspi_event_listener_register(windowListener, type, &error);
            failed(error);
        }
    }

    void unwatch() {
        if (!windowListener)
            return;
        for (const char* type : kWindowEventTypes)
            atspi_event_listener_deregister(windowListener, type, nullptr);
        g_object_unref(windowListener);
        windowListener = nullptr;
        watchedPid = 0;
    }

    void onWindowEvent(AtspiEvent* event) {
        if (!event->source || !watchedPid)
            return;
        auto kind = windowEventFor(event->type, event);
        if (!kind || pidOf(event->source) != watchedPid)
            return;
        const std::int64_t pid = watchedPid;
        QPointer<AtspiAccessibility> target = owner;
        QCoreApplication* app = QCoreApplication::instance();
        if (!app)
            return;
        QMetaObject::invokeMethod(
            app,
            [target, pid, kind] {
                if (target)
                    emit target->windowEvent(pid, *kind);
            },
            Qt::QueuedConnection);
    }

    // The application object of process `pid`.
    AtspiAccessible* appOf(std::int64_t pid) {
        if (auto it = apps.find(pid); it != apps.end()) {
            if (!statesOf(it->second.get()).defunct && childCountOf(it->second.get()) > 0)
                return it->second.get();
            apps.erase(it);
        }
        GRef<AtspiAccessible> desktop(atspi_get_desktop(0));
        if (!desktop)
            return nullptr;
        const int count = childCountOf(desktop.get());
        for (int i = 0; i < count; ++i) {
            auto app = childAt(desktop.get(), i);
            if (app && pidOf(app.get()) == pid) {
                auto* raw = app.get();
                apps[pid] = std::move(app);
                return raw;
            }
        }
        return nullptr;
    }

    // The active window of the app, else its first showing one, else its first.
    GRef<AtspiAccessible> windowOf(std::int64_t pid) {
        AtspiAccessible* app = appOf(pid);
        if (!app)
            return nullptr;
        GRef<AtspiAccessible> showing, first;
        const int count = childCountOf(app);
        for (int i = 0; i < count; ++i) {
            auto window = childAt(app, i);
            if (!window)
                continue;
            const States s = statesOf(window.get());
            if (s.active)
                return window;
            if (!showing && s.showing)
                showing = ref(window.get());
            if (!first)
                first = std::move(window);
        }
        return showing ? std::move(showing) : std::move(first);
    }

    // The element with STATE_FOCUSED under `root`, within the nearby-walk limits.
    GRef<AtspiAccessible> findFocused(AtspiAccessible* root) {
        int visits = 0;
        std::function<GRef<AtspiAccessible>(AtspiAccessible*, int)> search =
            [&](AtspiAccessible* node, int depth) -> GRef<AtspiAccessible> {
            if (visits >= kFocusSearchNodes || depth >= kFocusSearchDepth)
                return nullptr;
            ++visits;
            if (depth > 0 && statesOf(node).focused)
                return ref(node);
            const int count = childCountOf(node);
            for (int i = 0; i < count; ++i)
                if (auto child = childAt(node, i))
                    if (auto found = search(child.get(), depth + 1))
                        return found;
            return nullptr;
        };
        return search(root, 0);
    }

    // The window (frame, dialog) that holds `object`.
    GRef<AtspiAccessible> enclosingWindow(AtspiAccessible* object) {
        GRef<AtspiAccessible> current = ref(object);
        for (int i = 0; i < kMaxParents && current; ++i) {
            const auto window = isWindow(current.get());
            if (!window)
                return nullptr;
            if (*window)
                return current;
            current = parentOf(current.get());
        }
        return nullptr;
    }

    std::optional<std::string> webUrlFrom(AtspiAccessible* object) {
        GRef<AtspiAccessible> current = ref(object);
        for (int i = 0; i < kMaxParents && current; ++i) {
            if (auto url = documentUrl(current.get()))
                return url;
            current = parentOf(current.get());
        }
        return std::nullopt;
    }

    GRef<AtspiAccessible> focusedElement(std::int64_t pid) {
        if (focused) {
            const States s = statesOf(focused.get());
            if (s.focused && !s.defunct && pidOf(focused.get()) == pid)
                return ref(focused.get());
        }
        auto window = windowOf(pid);
        if (auto element = window ? findFocused(window.get()) : nullptr)
            return element;
        // GTK 4 reports its window inactive, and so its focus gone, while another client grabs the
        // keyboard, as a hot key's grab does while the key is down: with no window of the app
        // active, the element it last told the focus went to is where it comes back to.
        if (focused && pidOf(focused.get()) == pid && !(window && statesOf(window.get()).active) &&
            !statesOf(focused.get()).defunct)
            return ref(focused.get());
        return nullptr;
    }
};

namespace {

class AtspiHandle final : public AccessibleHandle {
public:
    AtspiHandle(std::weak_ptr<AtspiAccessibility::Thread> thread, AtspiAccessible* object)
        : m_thread(std::move(thread)), m_object(object) {}
    ~AtspiHandle() override {
        // Released where libatspi lives.
        if (auto thread = m_thread.lock()) {
            AtspiAccessible* object = m_object;
            thread->post([object] { g_object_unref(object); });
        }
    }
    AtspiAccessible* object() const { return m_object; }

private:
    std::weak_ptr<AtspiAccessibility::Thread> m_thread;
    AtspiAccessible* m_object;
};

// Qt's adaptor counts the length in UTF-16 units, GTK's in bytes, as the interface says.
gint insertLength(AtspiAccessible* object, const std::string& text) {
    GError* error = nullptr;
    AtspiAccessible* app = atspi_accessible_get_application(object, &error);
    std::string toolkit;
    if (!failed(error) && app) {
        toolkit = takeString(atspi_accessible_get_toolkit_name(app, &error));
        failed(error);
        g_object_unref(app);
    }
    if (toolkit == "Qt")
        return static_cast<gint>(QString::fromStdString(text).size());
    return static_cast<gint>(text.size());
}

Accessibility::WriteResult writeNow(AtspiAccessible* object, const std::string& text,
                                    Accessibility::Placement placement) {
    using R = Accessibility::WriteResult;
    GRef<AtspiEditableText> editable(atspi_accessible_get_editable_text_iface(object));
    if (!editable || statesOf(object).defunct)
        return R::failed;
    const std::string before = textOf(object, kMaxValueCharacters).value_or(std::string());
    GError* error = nullptr;
    if (placement == Accessibility::Placement::wholeField) {
        if (!atspi_editable_text_set_text_contents(editable.get(), text.c_str(), &error) || failed(error))
            return R::failed;
    } else {
        GRef<AtspiText> textIface(atspi_accessible_get_text_iface(object));
        if (!textIface)
            return R::failed;
        gint at = 0;
        if (auto selection = selectionOf(textIface.get())) {
            if (!atspi_editable_text_delete_text(editable.get(), selection->start, selection->end, &error) ||
                failed(error))
                return R::failed;
            at = selection->start;
        } else {
            at = atspi_text_get_caret_offset(textIface.get(), &error);
            if (failed(error) || at < 0)
                return R::failed;
        }
        if (!atspi_editable_text_insert_text(editable.get(), at, text.c_str(), insertLength(object, text),
                                             &error) ||
            failed(error))
            return R::failed;
    }
    const std::string after = textOf(object, kMaxValueCharacters).value_or(std::string());
    if (after == before)
        return R::unchanged;
    // The text as given shows in the field: its first 40 characters are there.
    const std::string head = QString::fromStdString(text).left(40).toStdString();
    return after.find(head) != std::string::npos ? R::verified : R::reformatted;
}

} // namespace

AtspiAccessibility::AtspiAccessibility() : m_thread(std::make_shared<Thread>()) {
    m_thread->owner = this;
    // Without a session bus or a display libatspi cannot find the accessibility bus.
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS") && !std::getenv("DISPLAY"))
        return;
    m_thread->context = g_main_context_new();
    atspiContext = m_thread->context;
    auto future = m_thread->started.get_future();
    std::promise<void> finished;
    m_thread->finished = finished.get_future();
    // The thread keeps what it uses: a quit may leave it behind, stuck on the bus.
    m_thread->thread = std::thread([t = m_thread, finished = std::move(finished)]() mutable {
        t->run();
        finished.set_value();
    });
    if (future.wait_for(std::chrono::seconds(3)) == std::future_status::ready)
        m_thread->available = future.get();
    if (!m_thread->available)
        qCInfo(lcAccessibility) << "accessibility bus not reachable";
}

AtspiAccessibility::~AtspiAccessibility() {
    if (!m_thread->context)
        return;
    Thread* t = m_thread.get();
    m_thread->post([t] {
        if (t->loop)
            g_main_loop_quit(t->loop);
    });
    m_thread->available = false;
    if (m_thread->finished.wait_for(kQuitWait) != std::future_status::ready) {
        qCInfo(lcAccessibility) << "accessibility bus not answering; quitting without it";
        m_thread->thread.detach();
        return;
    }
    m_thread->thread.join();
    atspiContext = nullptr;
    if (m_thread->loop)
        g_main_loop_unref(m_thread->loop);
    g_main_context_unref(m_thread->context);
}

bool AtspiAccessibility::isAvailable() {
    return m_thread->available;
}

std::optional<Accessibility::FieldRead> AtspiAccessibility::readFocusedField(const FieldQuery& query) {
    std::weak_ptr<Thread> weak = m_thread;
    Thread* t = m_thread.get();
    auto read = m_thread->callSync<std::optional<FieldRead>>(
        [t, weak, query]() -> std::optional<FieldRead> {
            if (query.pid <= 0)
                return std::nullopt;
            auto element = t->focusedElement(query.pid);
            if (!element)
                return std::nullopt;
            const States states = statesOf(element.get());
            const MappedRole mapped = roleOf(element.get(), states);
            if (mapped.role.empty() || mapped.subrole == "AXSecureTextField")
                return std::nullopt;
            FieldRead out;
            out.role = mapped.role;
            out.subrole = mapped.subrole;
            {
                GRef<AtspiEditableText> editable(atspi_accessible_get_editable_text_iface(element.get()));
                out.valueSettable = editable && states.editable;
            }
            if (query.readValue) {
                // Roles and states come from libatspi's cache; the value is the first live question,
                // and an app that does not answer it has no field to offer.
                bool unanswered = false;
                out.value = textOf(element.get(), kMaxValueCharacters, &unanswered);
                if (unanswered)
                    return std::nullopt;
            }
            auto window = t->enclosingWindow(element.get());
            if (!window)
                window = t->windowOf(query.pid);
            if (window)
                out.windowTitle = nameOf(window.get()).value_or(std::string());
            out.selection = selectedTextOf(element.get());
            out.url = t->webUrlFrom(element.get());
            if (query.readValue && window)
                out.nearbyText = FieldSnapshot::collectNearbyText(
                    AtspiElement(ref(window.get()), static_cast<int>(FieldSnapshot::kNearbyCharacters) + 1,
                                 std::chrono::steady_clock::now() + kNearbyBudget),
                    out.value.value_or(std::string()));
            out.element = std::make_shared<AtspiHandle>(weak, element.release());
            return out;
        },
        query.capSeconds);
    return read ? *read : std::nullopt;
}

void AtspiAccessibility::write(std::shared_ptr<const AccessibleHandle> element, std::string text,
                               Placement placement, std::function<void(WriteResult)> done,
                               double capSeconds) {
    auto* handle = dynamic_cast<const AtspiHandle*>(element.get());
    if (!handle) {
        QTimer::singleShot(0, this, [done] { done(WriteResult::failed); });
        return;
    }
    m_thread->callAsync<WriteResult>(
        [element, text = std::move(text), placement] {
            return writeNow(static_cast<const AtspiHandle*>(element.get())->object(), text, placement);
        },
        capSeconds,
        [done](std::optional<WriteResult> result) { done(result.value_or(WriteResult::failed)); });
}

void AtspiAccessibility::focusOf(std::shared_ptr<const AccessibleHandle> element,
                                 std::function<void(Focus)> done, double capSeconds) {
    auto* handle = dynamic_cast<const AtspiHandle*>(element.get());
    if (!handle) {
        QTimer::singleShot(0, this, [done] { done(Focus::unknown); });
        return;
    }
    m_thread->callAsync<Focus>(
        [element] {
            AtspiAccessible* object = static_cast<const AtspiHandle*>(element.get())->object();
            GRef<AtspiStateSet> set(atspi_accessible_get_state_set(object));
            if (!set)
                return Focus::unknown;
            if (atspi_state_set_contains(set.get(), ATSPI_STATE_DEFUNCT))
                return Focus::notFocused;
            if (atspi_state_set_contains(set.get(), ATSPI_STATE_FOCUSED))
                return Focus::focused;
            // Some apps never report focus on their fields.
            return atspi_state_set_contains(set.get(), ATSPI_STATE_FOCUSABLE) ? Focus::notFocused
                                                                              : Focus::unknown;
        },
        capSeconds, [done](std::optional<Focus> focus) { done(focus.value_or(Focus::unknown)); });
}

std::optional<WindowSnapshot>
AtspiAccessibility::focusedWindow(std::int64_t pid, const AccessibilityWalkRules::Options& options) {
    Thread* t = m_thread.get();
    auto read = m_thread->callSync<std::optional<WindowSnapshot>>(
        [t, pid, options]() -> std::optional<WindowSnapshot> {
            auto window = t->windowOf(pid);
            if (!window)
                return std::nullopt;
            return AccessibilityWalkRules::snapshot(
                AtspiElement(
                    std::move(window), static_cast<int>(AccessibilityWalkRules::kMaxTextCharacters) + 1,
                    std::chrono::steady_clock::now() +
                        std::chrono::duration_cast<std::chrono::steady_clock::duration>(options.budget)),
                options);
        },
        options.budget.count() + 1.0);
    return read ? *read : std::nullopt;
}

std::optional<Accessibility::ActiveWindow> AtspiAccessibility::activeWindow() {
    std::lock_guard guard(m_thread->activeMutex);
    return m_thread->active;
}

void AtspiAccessibility::lookForActiveWindow() {
    if (!m_thread->available)
        return;
    Thread* t = m_thread.get();
    m_thread->post([t] { t->findActiveWindow(); });
}

void AtspiAccessibility::watchWindowEvents(std::int64_t pid) {
    if (!m_thread->available)
        return;
    Thread* t = m_thread.get();
    m_thread->post([t, pid] { t->watch(pid); });
}

} // namespace kivro
