#include "Kivro/Platform/HotKeys.h"

#include <QStringList>

namespace kivro {

QString KeyChord::spelled(const Words& words) const {
    QString key;
    if (keysym == 0x20)
        key = QString::fromLatin1(words.space);
    // Latin-1 keysyms are their characters; digits and letters are named by themselves.
    else if (keysym >= '0' && keysym <= '9')
        key = QString(QChar(char16_t(keysym)));
    else if (keysym >= 'a' && keysym <= 'z')
        key = QString(QChar(char16_t(words.capitals ? keysym - 'a' + 'A' : keysym)));
    if (key.isEmpty())
        return {};
    QStringList parts;
    if (modifiers & Control)
        parts << QString::fromLatin1(words.control);
    if (modifiers & Alt)
        parts << QString::fromLatin1(words.alt);
    if (modifiers & Shift)
        parts << QString::fromLatin1(words.shift);
    if (modifiers & Super)
        parts << QString::fromLatin1(words.super);
    parts << key;
    return parts.join(u'+');
}

} // namespace kivro
