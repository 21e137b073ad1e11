#include "Kivro/Base/ShortcutAction.h"

#include "Kivro/Base/HotKey.h"

#include <QStringList>

#include <array>

namespace kivro {

namespace {
const std::array<ShortcutAction, 4> kActions{{
    {ShortcutId::clipboard, "clipboard", "Open the clipboard history", HotKey::kClipboardChord},
    {ShortcutId::write, "write", "Write with AI in the field in front", HotKey::kWriteChord},
    {ShortcutId::dictate, "dictate", "Start or finish dictation", std::nullopt},
    {ShortcutId::edit, "edit", "Edit the selected text with AI", std::nullopt},
}};
} // namespace

QString ShortcutAction::command() const {
    return QStringLiteral("Kivro --action ") + nameText();
}

std::span<const ShortcutAction> ShortcutAction::all() {
    return kActions;
}

const ShortcutAction* ShortcutAction::find(QStringView name) {
    for (const ShortcutAction& action : kActions) {
        if (name == QLatin1String(action.name))
            return &action;
    }
    return nullptr;
}

const ShortcutAction* ShortcutAction::find(std::uint32_t id) {
    for (const ShortcutAction& action : kActions) {
        if (action.id() == id)
            return &action;
    }
    return nullptr;
}

QString ShortcutAction::names() {
    QStringList out;
    for (const ShortcutAction& action : kActions)
        out.append(action.nameText());
    return out.join(QStringLiteral(", "));
}

} // namespace kivro
