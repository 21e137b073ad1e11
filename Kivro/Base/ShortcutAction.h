#pragma once

#include "Kivro/Platform/HotKeys.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <span>

namespace kivro {

// The desktop-wide key actions; the values are the hot-key ids the desktop's shortcut service and
// the hot-key table know them by.
enum class ShortcutId : std::uint32_t { clipboard = 1, write = 2, dictate = 3, edit = 4 };

// One thing a desktop-wide key does. Each is also the command `Kivro --action <name>`, so a shortcut
// bound in the desktop's own keyboard settings runs it where Kivro cannot take the key itself.
struct ShortcutAction {
    ShortcutId which;
    // The command-line name, also the shortcut's id with the desktop's shortcut service, which
    // remembers the user's key by it: never renamed.
    const char* name;
    // What the desktop and Settings show the user.
    const char* title;
    // The key Kivro asks for by itself; none for the Kivro key's actions, which have it.
    std::optional<KeyChord> chord;

    std::uint32_t id() const { return static_cast<std::uint32_t>(which); }
    QString nameText() const { return QString::fromLatin1(name); }
    QString titleText() const { return QString::fromUtf8(title); }
    // "Kivro --action <name>".
    QString command() const;

    static std::span<const ShortcutAction> all();
    static const ShortcutAction* find(QStringView name);
    static const ShortcutAction* find(std::uint32_t id);
    // Every name, comma-separated, for help and errors.
    static QString names();
};

} // namespace kivro
