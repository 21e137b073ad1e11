#pragma once

#include "Kivro/Platform/HotKeys.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace kivro {

// One desktop-wide shortcut. All of them share one handler that looks up the action by id and
// runs it in a later turn of the event loop, never inside the platform's callback.
class HotKey final {
public:
    // Shift-Super-Space: the notch on the clipboard tab, with focus.
    static constexpr KeyChord kClipboardChord{KeyChord::Shift | KeyChord::Super, 0x20};
    // Ctrl-Alt-G: the write action.
    static constexpr KeyChord kWriteChord{KeyChord::Control | KeyChord::Alt, 0x67};

    // The registered hot key, or null when the chord cannot be had (the action is then not kept).
    // A later hot key with the same id replaces the earlier one's action.
    static std::unique_ptr<HotKey> create(const KeyChord& chord, std::uint32_t id,
                                          std::function<void()> action);

    std::uint32_t id() const { return m_id; }

private:
    explicit HotKey(std::uint32_t id) : m_id(id) {}
    static void installHandler();

    std::uint32_t m_id;
};

} // namespace kivro
