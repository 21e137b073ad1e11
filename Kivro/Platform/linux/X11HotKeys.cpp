#include "Kivro/Platform/linux/X11HotKeys.h"

#include "Kivro/Platform/linux/X11Connection.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace kivro {

namespace {
constexpr std::uint32_t kAltL = 0xffe9, kAltR = 0xffea, kMetaL = 0xffe7;
constexpr std::uint32_t kSuperL = 0xffeb, kSuperR = 0xffec;
constexpr std::uint32_t kNumLock = 0xff7f;

std::uint16_t orDefault(std::uint16_t mask, std::uint16_t fallback) {
    return mask ? mask : fallback;
}
} // namespace

X11HotKeys::~X11HotKeys() {
    X11Connection* x = X11Connection::shared();
    if (!x)
        return;
    if (m_handler)
        x->removeHandler(m_handler);
    for (const Grab& g : m_grabs)
        xcb_ungrab_key(x->connection(), g.keycode, x->root(), XCB_MOD_MASK_ANY);
    x->flush();
}

bool X11HotKeys::reachesEveryApp(std::uint32_t id) const {
    return m_x11Session && std::ranges::any_of(m_grabs, [id](const Grab& g) { return g.id == id; });
}

QString X11HotKeys::keyText(std::uint32_t id) const {
    const auto grab = std::ranges::find(m_grabs, id, &Grab::id);
    return grab == m_grabs.end() ? QString() : grab->chord.text();
}

void X11HotKeys::release(std::uint32_t id) {
    X11Connection* x = X11Connection::shared();
    const auto grab = std::ranges::find(m_grabs, id, &Grab::id);
    if (!x || grab == m_grabs.end())
        return;
    // Only this chord's variants: another chord may share the key.
    const std::uint16_t numLock = x->modifierMaskFor({kNumLock});
    for (std::uint16_t extra : {std::uint16_t(0), std::uint16_t(XCB_MOD_MASK_LOCK), numLock,
                                static_cast<std::uint16_t>(numLock | XCB_MOD_MASK_LOCK)})
        xcb_ungrab_key(x->connection(), grab->keycode, x->root(),
                       static_cast<std::uint16_t>(grab->modifiers | extra));
    m_grabs.erase(grab);
    m_down.erase(id);
    x->flush();
}

std::uint16_t X11HotKeys::ignoredModifiers() const {
    return static_cast<std::uint16_t>(XCB_MOD_MASK_LOCK |
                                      X11Connection::shared()->modifierMaskFor({kNumLock}));
}

bool X11HotKeys::grab(const KeyChord& chord, std::uint32_t id) {
    X11Connection* x = X11Connection::shared();
    if (!x || chord.keysym == 0)
        return false;
    if (!m_handler)
        m_handler = x->addHandler([this](const xcb_generic_event_t* event) { handle(event); });

    std::uint16_t modifiers = 0;
    if (chord.modifiers & KeyChord::Shift)
        modifiers |= XCB_MOD_MASK_SHIFT;
    if (chord.modifiers & KeyChord::Control)
        modifiers |= XCB_MOD_MASK_CONTROL;
    if (chord.modifiers & KeyChord::Alt)
        modifiers |= orDefault(x->modifierMaskFor({kAltL, kAltR, kMetaL}), XCB_MOD_MASK_1);
    if (chord.modifiers & KeyChord::Super)
        modifiers |= orDefault(x->modifierMaskFor({kSuperL, kSuperR}), XCB_MOD_MASK_4);
    const std::vector<std::uint8_t> keycodes = x->keycodes(chord.keysym);
    if (keycodes.empty())
        return false;
    const std::uint8_t keycode = keycodes.front();

    const std::uint16_t numLock = x->modifierMaskFor({kNumLock});
    std::set<std::uint16_t> variants = {0, XCB_MOD_MASK_LOCK};
    if (numLock) {
        variants.insert(numLock);
        variants.insert(static_cast<std::uint16_t>(numLock | XCB_MOD_MASK_LOCK));
    }
    std::vector<std::pair<std::uint16_t, xcb_void_cookie_t>> cookies;
    for (std::uint16_t extra : variants) {
        const auto mods = static_cast<std::uint16_t>(modifiers | extra);
        cookies.emplace_back(mods, xcb_grab_key_checked(x->connection(), 1, x->root(), mods, keycode,
                                                        XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    }
    std::vector<std::uint16_t> taken;
    bool failed = false;
    for (auto& [mods, cookie] : cookies) {
        std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> error(
            xcb_request_check(x->connection(), cookie), &std::free);
        if (error)
            failed = true;
        else
            taken.push_back(mods);
    }
    if (failed) {
        // Half a chord is worse than none: give back the variants that were granted.
        for (std::uint16_t mods : taken)
            xcb_ungrab_key(x->connection(), keycode, x->root(), mods);
        x->flush();
        x->dispatchPendingSoon();
        return false;
    }
    m_grabs.push_back({keycode, modifiers, id, chord});
    x->dispatchPendingSoon();
    return true;
}

void X11HotKeys::handle(const xcb_generic_event_t* event) {
    const std::uint8_t type = event->response_type & 0x7f;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return;
    const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
    if (type == XCB_KEY_RELEASE) {
        // The modifiers may already be up; the key alone ends the press.
        for (const Grab& g : m_grabs) {
            if (g.keycode == key->detail)
                m_down.erase(g.id);
        }
        m_lastRelease[key->detail] = key->time;
        return;
    }
    const auto state = static_cast<std::uint16_t>(key->state & 0xff & ~ignoredModifiers());
    for (const Grab& g : m_grabs) {
        if (g.keycode != key->detail || g.modifiers != state)
            continue;
        // Key repeat arrives as a release and a press with the same time, or as presses without a
        // release between them; only a fresh press counts.
        auto last = m_lastRelease.find(key->detail);
        const bool repeat =
            m_down.contains(g.id) || (last != m_lastRelease.end() && last->second == key->time);
        m_down.insert(g.id);
        if (!repeat)
            emit pressed(g.id);
        return;
    }
}

} // namespace kivro
