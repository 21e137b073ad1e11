#pragma once

#include <QObject>

#include <cstdint>
#include <memory>

namespace kivro {

// A key with modifiers. `keysym` is an X keysym ("space" 0x20, "g" 0x67).
struct KeyChord {
    enum Modifier : unsigned { Shift = 1, Control = 2, Alt = 4, Super = 8 };
    unsigned modifiers = 0;
    std::uint32_t keysym = 0;

    bool operator==(const KeyChord&) const = default;
};

// Desktop-wide shortcuts, pressed whichever app is in front.
class HotKeys : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Takes `chord` for the whole desktop and reports each press as `pressed(id)`. False when it
    // cannot be had, for example because another program holds it.
    virtual bool grab(const KeyChord& chord, std::uint32_t id) = 0;

signals:
    void pressed(std::uint32_t id);
};

namespace Platform {
HotKeys& hotKeys();
void setHotKeys(std::unique_ptr<HotKeys> hotKeys);
} // namespace Platform

} // namespace kivro
