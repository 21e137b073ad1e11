#pragma once

#include "Kivro/Platform/HotKeys.h"

#include <xcb/xcb.h>

#include <map>
#include <set>
#include <vector>

namespace kivro {

// XGrabKey on the root window, once per chord with every combination of Caps Lock and Num Lock,
// so the chord works whatever their state. A grab another client already holds fails with an
// access error; the chord is then not registered at all.
class X11HotKeys final : public HotKeys {
    Q_OBJECT
public:
    // `x11Session` false: the grabs are made through XWayland in a Wayland session, where they
    // see only keys pressed while an X11 window has focus.
    explicit X11HotKeys(bool x11Session = true) : m_x11Session(x11Session) {}
    ~X11HotKeys() override;

    bool grab(const KeyChord& chord, std::uint32_t id) override;
    // Gives back the chord grabbed under `id`, if any.
    void release(std::uint32_t id);
    bool reachesEveryApp(std::uint32_t id) const override;
    QString keyText(std::uint32_t id) const override;
    bool needsKeyForEveryAction() const override { return !m_x11Session; }

private:
    struct Grab {
        std::uint8_t keycode;
        std::uint16_t modifiers;
        std::uint32_t id;
        KeyChord chord;
    };
    void handle(const xcb_generic_event_t* event);
    std::uint16_t ignoredModifiers() const;

    bool m_x11Session;
    int m_handler = 0;
    std::vector<Grab> m_grabs;
    std::set<std::uint32_t> m_down;
    std::map<std::uint8_t, xcb_timestamp_t> m_lastRelease;
};

} // namespace kivro
