#include "KivroCore/Notch/KivroKeyLayout.h"

#include <algorithm>

namespace kivro {

namespace {
constexpr std::uint32_t kAltR = 0xffea;
constexpr std::uint32_t kControlR = 0xffe4;
constexpr std::uint32_t kIsoLevel3Shift = 0xfe03;
constexpr std::uint32_t kModeSwitch = 0xff7e;
// X key codes run from 8 to 255.
constexpr int kFirstKeycode = 8;
constexpr int kLastKeycode = 255;

std::vector<std::uint8_t> keysFirstGiving(const KivroKeyLayout::Keymap& keymap, std::uint32_t keysym) {
    std::vector<std::uint8_t> out;
    for (int code = kFirstKeycode; code <= kLastKeycode; ++code)
        if (keymap(static_cast<std::uint8_t>(code), 0) == keysym)
            out.push_back(static_cast<std::uint8_t>(code));
    return out;
}

bool shiftsLevel(const KivroKeyLayout::Keymap& keymap, std::uint8_t keycode) {
    for (int column = 0; column < KivroKeyLayout::kColumns; ++column) {
        const std::uint32_t sym = keymap(keycode, column);
        if (sym == kIsoLevel3Shift || sym == kModeSwitch)
            return true;
    }
    return false;
}
} // namespace

KivroKeyLayout KivroKeyLayout::of(const Keymap& keymap) {
    KivroKeyLayout layout;
    layout.keycodes = keysFirstGiving(keymap, kAltR);
    layout.rightAltIsAltGr =
        layout.keycodes.empty() || std::any_of(layout.keycodes.begin(), layout.keycodes.end(),
                                               [&](std::uint8_t code) { return shiftsLevel(keymap, code); });
    if (layout.rightAltIsAltGr)
        layout.keycodes = keysFirstGiving(keymap, kControlR);
    return layout;
}

} // namespace kivro
