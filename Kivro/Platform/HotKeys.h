#pragma once

#include "Kivro/Platform/Service.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>

namespace kivro {

// A key with modifiers. `keysym` is an X keysym ("space" 0x20, "g" 0x67).
struct KeyChord {
    enum Modifier : unsigned { Shift = 1, Control = 2, Alt = 4, Super = 8 };
    unsigned modifiers = 0;
    std::uint32_t keysym = 0;

    bool operator==(const KeyChord&) const = default;

    // What a chord is written with: the modifiers' names, the space bar's, and whether letters are
    // capitals.
    struct Words {
        const char* control;
        const char* alt;
        const char* shift;
        const char* super;
        const char* space;
        bool capitals;
    };
    // The modifiers in the order Ctrl, Alt, Shift, Super, then the key, joined by "+"; empty for a key
    // with no name here (only the space bar, digits and letters have one).
    QString spelled(const Words& words) const;
    // As the app writes a key: "Shift+Super+Space", "Ctrl+Alt+G".
    QString text() const { return spelled({"Ctrl", "Alt", "Shift", "Super", "Space", true}); }
};

// Desktop-wide shortcuts, pressed whichever app is in front.
class HotKeys : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Takes `chord` for the whole desktop and reports each press as `pressed(id)`. False when it
    // cannot be had, for example because another program holds it.
    // A chord with no keysym asks for the shortcut with no key of Kivro's choosing: only where
    // the desktop lets the user pick one (`needsKeyForEveryAction`); elsewhere it fails.
    virtual bool grab(const KeyChord& chord, std::uint32_t id) = 0;

    // The command-line name and the words for the shortcut `id`, given before its grab, for a
    // desktop that asks the user to confirm or pick its key.
    virtual void describe(std::uint32_t /*id*/, const QString& /*name*/, const QString& /*title*/) {}

    // Whether a press of the shortcut grabbed under `id` reaches Kivro whichever app is in front:
    // false when it was never had, the user did not confirm it, or this session gives Kivro only
    // the keys pressed in its own kind of window.
    virtual bool reachesEveryApp(std::uint32_t id) const = 0;

    // The key that runs the shortcut grabbed under `id`, in the desktop's words where the desktop
    // binds it ("Shift+Super+Space"); empty while it has none: never had, turned down, or bound by
    // the desktop without a key yet.
    virtual QString keyText(std::uint32_t id) const = 0;

    // True in a session where the Kivro key cannot be heard, so its actions need shortcuts of
    // their own.
    virtual bool needsKeyForEveryAction() const { return false; }

signals:
    void pressed(std::uint32_t id);
    // What `reachesEveryApp` answers has changed, for example once the user confirmed the keys.
    void reachChanged();
};

namespace Platform {
template <> std::unique_ptr<HotKeys> backend::make<HotKeys>();
inline HotKeys& hotKeys() {
    return service<HotKeys>();
}
inline void setHotKeys(std::unique_ptr<HotKeys> hotKeys) {
    setService(std::move(hotKeys));
}
} // namespace Platform

} // namespace kivro
