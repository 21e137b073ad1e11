#include "Kivro/Platform/linux/X11MediaKeys.h"

#include "Kivro/Platform/linux/X11Connection.h"

// The XKB protocol header names a member `explicit`, a C++ keyword.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <cstdlib>
#include <memory>

namespace kivro {

namespace {

constexpr std::uint32_t kAltL = 0xffe9, kAltR = 0xffea, kMetaL = 0xffe7;
constexpr std::uint32_t kNumLock = 0xff7f;

std::uint32_t keysymFor(int code) {
    switch (code) {
    case 0:
        return 0x1008FF13; // XF86AudioRaiseVolume
    case 1:
        return 0x1008FF11; // XF86AudioLowerVolume
    case 7:
        return 0x1008FF12; // XF86AudioMute
    case 2:
        return 0x1008FF02; // XF86MonBrightnessUp
    case 3:
        return 0x1008FF03; // XF86MonBrightnessDown
    default:
        return 0;
    }
}

template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

} // namespace

X11MediaKeys::~X11MediaKeys() {
    X11Connection* x = X11Connection::shared();
    if (!x)
        return;
    if (m_handler)
        x->removeHandler(m_handler);
    for (const auto& [code, g] : m_grabs)
        ungrab(g);
    x->flush();
}

std::uint16_t X11MediaKeys::shiftAlt() const {
    X11Connection* x = X11Connection::shared();
    std::uint16_t alt = x->modifierMaskFor({kAltL, kAltR, kMetaL});
    return static_cast<std::uint16_t>(XCB_MOD_MASK_SHIFT | (alt ? alt : XCB_MOD_MASK_1));
}

std::uint16_t X11MediaKeys::ignoredModifiers() const {
    return static_cast<std::uint16_t>(XCB_MOD_MASK_LOCK |
                                      X11Connection::shared()->modifierMaskFor({kNumLock}));
}

void X11MediaKeys::ungrab(const Grab& g) {
    X11Connection* x = X11Connection::shared();
    for (std::uint16_t mods : g.modifiers)
        xcb_ungrab_key(x->connection(), g.keycode, x->root(), mods);
}

bool X11MediaKeys::grabOne(int code) {
    X11Connection* x = X11Connection::shared();
    const std::vector<std::uint8_t> keycodes = x->keycodes(keysymFor(code));
    if (keycodes.empty())
        return false;
    const std::uint8_t keycode = keycodes.front();
    const std::uint16_t numLock = x->modifierMaskFor({kNumLock});
    std::set<std::uint16_t> locks = {0, XCB_MOD_MASK_LOCK};
    if (numLock) {
        locks.insert(numLock);
        locks.insert(static_cast<std::uint16_t>(numLock | XCB_MOD_MASK_LOCK));
    }
    std::vector<std::pair<std::uint16_t, xcb_void_cookie_t>> cookies;
    for (std::uint16_t base : {std::uint16_t(0), shiftAlt()}) {
        for (std::uint16_t lock : locks) {
            const auto mods = static_cast<std::uint16_t>(base | lock);
            cookies.emplace_back(mods, xcb_grab_key_checked(x->connection(), 1, x->root(), mods, keycode,
                                                            XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        }
    }
    Grab g{code, keycode, {}};
    bool failed = false;
    for (auto& [mods, cookie] : cookies) {
        Reply<xcb_generic_error_t> error(xcb_request_check(x->connection(), cookie), &std::free);
        if (error)
            failed = true;
        else
            g.modifiers.push_back(mods);
    }
    if (failed) {
        // A key another program holds, even in one variant, stays wholly theirs.
        ungrab(g);
        x->flush();
        return false;
    }
    m_grabs[code] = std::move(g);
    return true;
}

std::set<int> X11MediaKeys::grab(const std::set<int>& codes) {
    X11Connection* x = X11Connection::shared();
    if (!x)
        return {};
    if (!m_handler)
        m_handler = x->addHandler([this](const xcb_generic_event_t* event) { handle(event); });
    for (auto it = m_grabs.begin(); it != m_grabs.end();) {
        if (!codes.contains(it->first)) {
            ungrab(it->second);
            it = m_grabs.erase(it);
        } else {
            ++it;
        }
    }
    std::set<int> held;
    for (int code : codes) {
        if (m_grabs.contains(code) || grabOne(code))
            held.insert(code);
    }
    x->flush();
    x->dispatchPendingSoon();
    return held;
}

bool X11MediaKeys::useXkb() {
    if (m_xkb)
        return *m_xkb;
    m_xkb = false;
    X11Connection* x = X11Connection::shared();
    if (!x)
        return false;
    Reply<xcb_xkb_use_extension_reply_t> reply(
        xcb_xkb_use_extension_reply(
            x->connection(),
            xcb_xkb_use_extension(x->connection(), XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION), nullptr),
        &std::free);
    const xcb_query_extension_reply_t* data = xcb_get_extension_data(x->connection(), &xcb_xkb_id);
    if (!reply || !reply->supported || !data || !data->present)
        return false;
    m_xkbFirstEvent = data->first_event;
    m_xkb = true;
    return true;
}

bool X11MediaKeys::capsLock() {
    if (!useXkb())
        return false;
    X11Connection* x = X11Connection::shared();
    Reply<xcb_xkb_get_state_reply_t> state(
        xcb_xkb_get_state_reply(x->connection(), xcb_xkb_get_state(x->connection(), XCB_XKB_ID_USE_CORE_KBD),
                                nullptr),
        &std::free);
    x->dispatchPendingSoon();
    return state && (state->lockedMods & XCB_MOD_MASK_LOCK);
}

void X11MediaKeys::watchCapsLock(bool on) {
    if (on == m_watching || !useXkb())
        return;
    m_watching = on;
    X11Connection* x = X11Connection::shared();
    if (!m_handler)
        m_handler = x->addHandler([this](const xcb_generic_event_t* event) { handle(event); });
    // Each affected event type must be cleared or selected whole: one that is neither needs a list
    // of details, which the request would read from the null pointer.
    const std::uint16_t state = XCB_XKB_EVENT_TYPE_STATE_NOTIFY;
    xcb_xkb_select_events(x->connection(), XCB_XKB_ID_USE_CORE_KBD, state, on ? 0 : state, on ? state : 0, 0,
                          0, nullptr);
    x->flush();
}

void X11MediaKeys::handle(const xcb_generic_event_t* event) {
    const std::uint8_t type = event->response_type & 0x7f;
    if (m_xkb.value_or(false) && type == m_xkbFirstEvent) {
        const auto* notify = reinterpret_cast<const xcb_xkb_state_notify_event_t*>(event);
        if (m_watching && notify->xkbType == XCB_XKB_STATE_NOTIFY &&
            (notify->changed & XCB_XKB_STATE_PART_MODIFIER_LOCK))
            emit capsLockChanged((notify->lockedMods & XCB_MOD_MASK_LOCK) != 0);
        return;
    }
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return;
    const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
    for (const auto& [code, g] : m_grabs) {
        if (g.keycode != key->detail)
            continue;
        if (type == XCB_KEY_RELEASE) {
            emit released(code);
            return;
        }
        const auto state = static_cast<std::uint16_t>(key->state & 0xff & ~ignoredModifiers());
        emit pressed(code, state == shiftAlt());
        return;
    }
}

namespace Platform::backend {
template <> std::unique_ptr<MediaKeys> make<MediaKeys>() {
    return std::make_unique<X11MediaKeys>();
}
} // namespace Platform::backend

} // namespace kivro
