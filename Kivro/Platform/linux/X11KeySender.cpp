#include "Kivro/Platform/linux/X11KeySender.h"

#include "Kivro/Platform/linux/X11Connection.h"

#include <xcb/xtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace kivro {

namespace {
constexpr std::uint32_t kControlL = 0xffe3;
constexpr std::uint32_t kShiftL = 0xffe1;

std::optional<std::uint8_t> keycodeOf(X11Connection& x, std::uint32_t keysym) {
    auto codes = x.keycodes(keysym);
    if (codes.empty())
        return std::nullopt;
    return codes.front();
}

void fake(X11Connection& x, bool press, std::uint8_t keycode) {
    xcb_test_fake_input(x.connection(), press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, keycode, XCB_CURRENT_TIME,
                        XCB_NONE, 0, 0, 0);
}
} // namespace

bool X11KeySender::modifiersHeld() {
    X11Connection* x = X11Connection::shared();
    if (!x)
        return false;
    std::unique_ptr<xcb_query_keymap_reply_t, decltype(&std::free)> keymap(
        xcb_query_keymap_reply(x->connection(), xcb_query_keymap(x->connection()), nullptr), &std::free);
    x->dispatchPendingSoon();
    if (!keymap)
        return false;
    for (int code = 8; code < 256; ++code) {
        const bool down = keymap->keys[code / 8] & (1u << (code % 8));
        if (down && x->isModifierKeycode(static_cast<std::uint8_t>(code)))
            return true;
    }
    return false;
}

bool X11KeySender::send(unsigned modifiers, Key key) {
    X11Connection* x = X11Connection::shared();
    if (!x)
        return false;
    std::vector<std::uint8_t> held;
    if (modifiers & control) {
        auto code = keycodeOf(*x, kControlL);
        if (!code)
            return false;
        held.push_back(*code);
    }
    if (modifiers & shift) {
        auto code = keycodeOf(*x, kShiftL);
        if (!code)
            return false;
        held.push_back(*code);
    }
    auto code = keycodeOf(*x, static_cast<std::uint32_t>(key));
    if (!code)
        return false;
    for (auto m : held)
        fake(*x, true, m);
    fake(*x, true, *code);
    fake(*x, false, *code);
    for (auto it = held.rbegin(); it != held.rend(); ++it)
        fake(*x, false, *it);
    x->flush();
    return true;
}

namespace Platform::backend {
template <> std::unique_ptr<KeySender> make<KeySender>() {
    return std::make_unique<X11KeySender>();
}
} // namespace Platform::backend

} // namespace kivro
