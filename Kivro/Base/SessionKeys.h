#pragma once

#include "Kivro/Base/ShortcutAction.h"

#include <QString>

namespace kivro {

class HotKeys;

// How each desktop-wide key reaches Kivro in this session, in the words the app shows beside it:
// a key that works in every app, one that works only while an X11 app is in front (a Wayland session
// without the desktop's shortcut service), one the desktop holds without a key yet, or none.
class SessionKeys final {
public:
    enum class Reach { everyApp, x11Apps, unset, none };
    struct Key {
        Reach reach = Reach::none;
        // The key as the desktop or Kivro writes it; empty for unset and none.
        QString key;
    };

    static Key of(const ShortcutAction& action, const HotKeys& hotKeys);
    // For a row or a sentence: "Shift+Super+Space", "Shift+Super+Space in X11 apps only",
    // "none set in your desktop yet", "none (bind Kivro --action clipboard)".
    static QString text(const ShortcutAction& action, const HotKeys& hotKeys);
    // For a menu entry's shortcut column: "Shift+Super+Space", "Shift+Super+Space in X11 apps", or
    // nothing for an action with no key.
    static QString menuShortcut(const ShortcutAction& action, const HotKeys& hotKeys);
    // Whether the Kivro key (heard through X11) reaches Kivro from every app, which a Wayland
    // session does not let it.
    static bool kivroKeyEverywhere(const HotKeys& hotKeys);
    // The Kivro key's name as it works here: "right Alt", or "right Alt in X11 apps only".
    static QString kivroKey(const QString& name, const HotKeys& hotKeys);
    // Where the Kivro key does not reach every app, the sentence that says so: "Right Alt reaches
    // Kivro only from X11 apps in this Wayland session."; empty elsewhere.
    static QString kivroKeyNote(const QString& name, const HotKeys& hotKeys);
    // The action named `name` ("clipboard", "write", "dictate", "edit").
    static const ShortcutAction& action(const char* name);
};

} // namespace kivro
