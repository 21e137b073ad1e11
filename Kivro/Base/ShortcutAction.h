#pragma once

#include "Kivro/Platform/HotKeys.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <span>

namespace kivro {

// One thing a desktop-wide key does. Each is also the command `Kivro --action <name>`, so a shortcut
// bound in the desktop's own keyboard settings runs it where Kivro cannot take the key itself.
struct ShortcutAction {
    std::uint32_t id;
    // The command-line name, also the shortcut's id with the desktop's shortcut service, which
    // remembers the user's key by it: never renamed.
    const char* name;
    // What the desktop and Settings show the user.
    const char* title;
    // The key Kivro asks for by itself; none for the Kivro key's actions, which have it.
    std::optional<KeyChord> chord;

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
