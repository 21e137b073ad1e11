#pragma once

#include "Kivro/Platform/Service.h"
#include "KivroCore/Memory/Capture/AccessibilityWalkRules.h"
#include "KivroCore/Memory/Capture/WindowSnapshot.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kivro {

// One element of another app, held to be written to later. Only its backend can use it; it may
// have gone away by then, which every operation on it survives.
class AccessibleHandle {
public:
    virtual ~AccessibleHandle() = default;
};

// Reading and writing other apps through the desktop's accessibility interface. Every call is
// bounded: an app that hangs, dies or answers nonsense gives missing values, never a stall.
class Accessibility : public QObject {
    Q_OBJECT
public:
    // The focused text field of one process as read now; texts raw (not cleaned).
    struct FieldRead {
        std::shared_ptr<const AccessibleHandle> element;
        std::string role;    // mapped to the "AX..." names
        std::string subrole; // "AXSecureTextField" for a password field
        std::optional<std::string> value;
        bool valueSettable = false;
        std::string selection;
        std::string windowTitle;
        std::optional<std::string> url;
        std::string nearbyText; // only when asked for
    };

    struct FieldQuery {
        std::int64_t pid = 0;
        bool readValue = true;   // terminals: no value, no nearby text
        double capSeconds = 1.0; // the whole read gives up after this
    };

    enum class Placement { wholeField, selectionOrCaret };
    enum class WriteResult {
        failed,      // the element refused, vanished or did not answer
        unchanged,   // the write went through but the value is as before
        reformatted, // the value changed but does not show the text as given
        verified,    // the value shows the text
    };
    enum class Focus { focused, notFocused, unknown };

    // The window the desktop last reported active (window activate/deactivate, focus), with its
    // application as the accessibility bus names it. Native Wayland windows report here too.
    struct ActiveWindow {
        std::int64_t pid = 0;
        std::string appName; // the accessible application's name, e.g. its program or app id
        std::string toolkit; // "Qt", "GTK", ...; may be empty
        std::string title;

        bool operator==(const ActiveWindow&) const = default;
    };

    // The six window events of one process that make a window worth reading again.
    enum class WindowEvent { activate, focus, nameChanged, create, documentLoaded, childrenChanged };

    using QObject::QObject;

    // Whether the bus is reachable; false makes every other call give nothing.
    virtual bool isAvailable() = 0;

    // The field with the keyboard focus in process `pid`: nothing when there is none, when it is a
    // password field, or when it neither is editable nor has a text value.
    virtual std::optional<FieldRead> readFocusedField(const FieldQuery& query) = 0;

    // Writes `text` into the element and checks the value afterwards; `done` runs on the GUI
    // thread, at the latest after `capSeconds`.
    virtual void write(std::shared_ptr<const AccessibleHandle> element, std::string text, Placement placement,
                       std::function<void(WriteResult)> done, double capSeconds = 1.0) = 0;

    // Whether the element still has the keyboard focus; `done` runs on the GUI thread.
    virtual void focusOf(std::shared_ptr<const AccessibleHandle> element, std::function<void(Focus)> done,
                         double capSeconds = 0.5) = 0;

    // Reads the focused, else the first showing, else the first window of process `pid`; nothing
    // when it has none. Blocks the calling thread (any thread) for at most the budget plus 1 s.
    virtual std::optional<WindowSnapshot> focusedWindow(std::int64_t pid,
                                                        const AccessibilityWalkRules::Options& options) = 0;

    // Reports the window events of process `pid` through windowEvent() until unwatched. One process
    // is watched at a time; watching another replaces it, pid 0 stops.
    virtual void watchWindowEvents(std::int64_t pid) = 0;

    // The active window as the accessibility events tell it; nothing before the first report, when
    // no window is active, or without the bus. Safe to ask from any thread.
    virtual std::optional<ActiveWindow> activeWindow() { return std::nullopt; }

    // Looks over the apps' windows for the one in front again, for when an app's events were
    // missed; activeWindowChanged tells of a change. Returns at once.
    virtual void lookForActiveWindow() {}

signals:
    // activeWindow() changed: another window or app came in front, or the front one went.
    void activeWindowChanged();
    void windowEvent(qint64 pid, kivro::Accessibility::WindowEvent event);
};

namespace Platform {
template <> std::unique_ptr<Accessibility> backend::make<Accessibility>();
inline Accessibility& accessibility() {
    return service<Accessibility>();
}
inline void setAccessibility(std::unique_ptr<Accessibility> accessibility) {
    setService(std::move(accessibility));
}
} // namespace Platform

} // namespace kivro
