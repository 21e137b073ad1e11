#include "Kivro/Base/SessionKeys.h"

#include "Kivro/Platform/HotKeys.h"

#include <stdexcept>
#include <string>

namespace kivro {

SessionKeys::Key SessionKeys::of(const ShortcutAction& action, const HotKeys& hotKeys) {
    const QString key = hotKeys.keyText(action.id());
    if (hotKeys.reachesEveryApp(action.id()))
        return key.isEmpty() ? Key{Reach::unset, {}} : Key{Reach::everyApp, key};
    // Had, but heard only where X11 hears keys.
    return key.isEmpty() ? Key{Reach::none, {}} : Key{Reach::x11Apps, key};
}

QString SessionKeys::text(const ShortcutAction& action, const HotKeys& hotKeys) {
    const Key key = of(action, hotKeys);
    switch (key.reach) {
    case Reach::everyApp:
        return key.key;
    case Reach::x11Apps:
        return key.key + QStringLiteral(" in X11 apps only");
    case Reach::unset:
        return QStringLiteral("none set in your desktop yet");
    case Reach::none:
        break;
    }
    return QStringLiteral("none (bind %1)").arg(action.command());
}

QString SessionKeys::menuShortcut(const ShortcutAction& action, const HotKeys& hotKeys) {
    const Key key = of(action, hotKeys);
    if (key.reach == Reach::everyApp)
        return key.key;
    if (key.reach == Reach::x11Apps)
        return QStringLiteral("%1 in X11 apps").arg(key.key);
    return {};
}

bool SessionKeys::kivroKeyEverywhere(const HotKeys& hotKeys) {
    return !hotKeys.needsKeyForEveryAction();
}

QString SessionKeys::kivroKey(const QString& name, const HotKeys& hotKeys) {
    return kivroKeyEverywhere(hotKeys) ? name : name + QStringLiteral(" in X11 apps only");
}

QString SessionKeys::kivroKeyNote(const QString& name, const HotKeys& hotKeys) {
    if (kivroKeyEverywhere(hotKeys) || name.isEmpty())
        return {};
    return name.front().toUpper() + name.mid(1) +
           QStringLiteral(" reaches Kivro only from X11 apps in this Wayland session.");
}

const ShortcutAction& SessionKeys::action(const char* name) {
    const ShortcutAction* found = ShortcutAction::find(QStringView(QString::fromLatin1(name)));
    if (!found)
        throw std::logic_error(std::string("no key action named ") + name);
    return *found;
}

} // namespace kivro
