#pragma once

#include "Kivro/Platform/HotKeys.h"

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

namespace kivro {

// The chords Kivro asks for where the desktop lets it choose.
struct HotKey final {
    // Shift-Super-Space: the notch on the clipboard tab, with focus.
    static constexpr KeyChord kClipboardChord{KeyChord::Shift | KeyChord::Super, 0x20};
    // Ctrl-Alt-G: the write action.
    static constexpr KeyChord kWriteChord{KeyChord::Control | KeyChord::Alt, 0x67};
};

// The desktop-wide shortcuts one owner registered, each with its action. A press runs the action
// in a later turn of the event loop, never inside the platform's callback, and never once the
// table is gone.
class HotKeyTable final {
public:
    // Grabs `chord` under `id` on the desktop's hot keys and keeps `action` for its presses; false when the
    // chord cannot be had (the action is then not kept). A later hot key with the same id replaces the
    // earlier one's action.
    bool add(const KeyChord& chord, std::uint32_t id, std::function<void()> action);

    // The ids that registered, in the order they did.
    const std::vector<std::uint32_t>& ids() const { return m_ids; }

private:
    // The hot keys whose presses reach the table.
    QPointer<HotKeys> m_heard;
    std::map<std::uint32_t, std::function<void()>> m_actions;
    std::vector<std::uint32_t> m_ids;
    // Ends the presses' deliveries with the table.
    QObject m_context;
};

} // namespace kivro
