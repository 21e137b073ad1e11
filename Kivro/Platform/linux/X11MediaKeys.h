#pragma once

#include "Kivro/Platform/MediaKeys.h"

#include <xcb/xcb.h>

#include <map>
#include <optional>
#include <vector>

namespace kivro {

// Passive grabs on the root window for the XF86 volume, mute and brightness keys, plain and with
// Shift+Alt, with every Caps Lock and Num Lock combination. A key another client (a media-key
// daemon) holds fails with an access error and stays with it. Caps Lock comes from XKB state
// events on the core keyboard.
class X11MediaKeys final : public MediaKeys {
    Q_OBJECT
public:
    ~X11MediaKeys() override;

    std::set<int> grab(const std::set<int>& codes) override;
    bool capsLock() override;
    void watchCapsLock(bool on) override;

private:
    struct Grab {
        int code;
        std::uint8_t keycode;
        std::vector<std::uint16_t> modifiers;
    };
    bool grabOne(int code);
    void ungrab(const Grab& grab);
    void handle(const xcb_generic_event_t* event);
    std::uint16_t shiftAlt() const;
    std::uint16_t ignoredModifiers() const;
    bool useXkb();

    int m_handler = 0;
    std::map<int, Grab> m_grabs;
    std::optional<bool> m_xkb;
    std::uint8_t m_xkbFirstEvent = 0;
    bool m_watching = false;
};

} // namespace kivro
