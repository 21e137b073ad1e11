#include "Kivro/Settings/ShortcutNote.h"

#include "Kivro/Base/ShortcutAction.h"
#include "Kivro/Kit/Caption.h"
#include "Kivro/Platform/HotKeys.h"

#include <QLabel>
#include <QStringList>
#include <QVBoxLayout>

namespace kivro {

ShortcutNote::ShortcutNote(HotKeys& hotKeys, QWidget* parent)
    : QWidget(parent), m_hotKeys(hotKeys), m_label(makeCaption(QString(), this)) {
    setObjectName(QStringLiteral("shortcutNote"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_label->setWordWrap(true);
    // The commands are there to be copied into the desktop's settings.
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_label);
    connect(&m_hotKeys, &HotKeys::reachChanged, this, &ShortcutNote::refresh);
    refresh();
}

QString ShortcutNote::text(const HotKeys& hotKeys) {
    QStringList lines;
    for (const ShortcutAction& action : ShortcutAction::all()) {
        // Without a key of its own an action is the Kivro key's, unless that key cannot be heard here.
        const bool wanted = action.chord || hotKeys.needsKeyForEveryAction();
        if (wanted && !hotKeys.reachesEveryApp(action.id()))
            lines.append(QStringLiteral("%1:  %2").arg(action.titleText(), action.command()));
    }
    if (lines.isEmpty())
        return {};
    return QStringLiteral(
               "No key reaches Kivro from every app in this session for these actions. To use one, "
               "add a custom shortcut in your desktop's keyboard settings that runs its command:\n") +
           lines.join(u'\n');
}

void ShortcutNote::refresh() {
    const QString note = text(m_hotKeys);
    m_label->setText(note);
    setVisible(!note.isEmpty());
}

} // namespace kivro
