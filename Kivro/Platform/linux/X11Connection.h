#pragma once

#include <QObject>

#include <xcb/xcb.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <vector>

class QSocketNotifier;
struct _XCBKeySymbols;

namespace kivro {

// The process's own connection to the X server of $DISPLAY, apart from Qt's: the global pointer
// and key monitors, the hot keys and the window-manager queries share it. Events are read on the
// GUI thread and handed to every registered handler; `batchEnded` follows each batch, so a
// handler can coalesce what arrived in one event-loop turn.
class X11Connection final : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const xcb_generic_event_t*)>;

    // Null when there is no X display (Wayland without Xwayland, a console, a test without one).
    static X11Connection* shared();
    ~X11Connection() override;

    xcb_connection_t* connection() const { return m_connection; }
    xcb_window_t root() const { return m_root; }
    xcb_atom_t atom(const std::string& name);

    // XInput 2.2 or later; raw events on the root window reach us whatever has a grab.
    bool hasXInput2() const { return m_xinputOpcode.has_value(); }
    std::optional<std::uint8_t> xinputOpcode() const { return m_xinputOpcode; }
    std::optional<std::uint8_t> xfixesFirstEvent() const { return m_xfixesFirstEvent; }

    // The raw-event kinds (XInput2 event mask bits) `owner` wants from the root window; the root
    // reports the union of every owner's kinds. A mask of 0 withdraws the owner's interest.
    void setRawEventInterest(const void* owner, std::uint32_t xiMask);
    // Adds core event-mask bits on the root window.
    void selectRootEvents(std::uint32_t eventMask);

    // The keysym at level `column` of `keycode` in the current keyboard map.
    std::uint32_t keysym(std::uint8_t keycode, int column = 0);
    // Every keycode that produces `keysym`.
    std::vector<std::uint8_t> keycodes(std::uint32_t keysym);
    // The modifier-mask bit that holds any of `keysyms` (Mod1 for Alt, Mod4 for Super...), or 0.
    std::uint16_t modifierMaskFor(std::initializer_list<std::uint32_t> keysyms);
    // Keycodes that act as modifiers.
    bool isModifierKeycode(std::uint8_t keycode);

    int addHandler(Handler handler);
    void removeHandler(int id);

    void flush();
    // Hands on events xcb read while waiting for a reply; call after round trips.
    void dispatchPending();
    // The same, in the next event-loop turn.
    void dispatchPendingSoon();

signals:
    void batchEnded();
    // The keyboard map changed; cached keycodes are stale.
    void keyboardMappingChanged();

private:
    explicit X11Connection(xcb_connection_t* connection, int screenNumber);
    void readEvents();
    void dispatch(xcb_generic_event_t* event);
    void loadModifierMap();

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = 0;
    QSocketNotifier* m_notifier = nullptr;
    _XCBKeySymbols* m_keySymbols = nullptr;
    std::optional<std::uint8_t> m_xinputOpcode;
    std::optional<std::uint8_t> m_xfixesFirstEvent;
    std::map<const void*, std::uint32_t> m_rawInterest;
    std::uint32_t m_rawMask = 0;
    std::uint32_t m_rootMask = 0;
    std::map<std::string, xcb_atom_t> m_atoms;
    std::map<int, Handler> m_handlers;
    int m_nextHandler = 1;
    bool m_dispatching = false;
    std::vector<std::vector<std::uint8_t>> m_modifierKeycodes; // per modifier index 0..7
};

// One listener's share of the root window's XInput2 raw events: while open, `handler` gets each raw
// event of the kinds in `xiMask` (XInput2 event mask bits) with its XInput2 event type; the root
// reports the union of every open listener's kinds.
class X11RawEvents final {
public:
    using Handler = std::function<void(std::uint16_t type, const xcb_generic_event_t* event)>;

    X11RawEvents() = default;
    ~X11RawEvents() { close(); }
    X11RawEvents(const X11RawEvents&) = delete;
    X11RawEvents& operator=(const X11RawEvents&) = delete;

    // False without an X display or XInput2; true when already open.
    bool open(std::uint32_t xiMask, Handler handler);
    void close();
    bool isOpen() const { return m_handler != 0; }

private:
    int m_handler = 0;
};

} // namespace kivro
