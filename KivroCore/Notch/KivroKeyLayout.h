#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace kivro {

// Which physical key is the special key under a keyboard layout. It is the right Alt key (the key
// whose first keysym is Alt_R) unless the layout makes that key AltGr, the key held to type @, €
// or { on most layouts outside the US (ISO_Level3_Shift or Mode_switch in any of its levels and
// groups, or no key with Alt_R at all): there a hold would be typing, so the right Ctrl key
// (Control_R) is the special key instead.
struct KivroKeyLayout {
    // The keysym at `column` (level and group, as the X server's core keyboard map lists them) of
    // `keycode`; 0 where there is none.
    using Keymap = std::function<std::uint32_t(std::uint8_t keycode, int column)>;
    static constexpr int kColumns = 8;

    bool rightAltIsAltGr = false;
    // The key codes of the special key; empty when the layout has no such key.
    std::vector<std::uint8_t> keycodes;

    static KivroKeyLayout of(const Keymap& keymap);
};

} // namespace kivro
