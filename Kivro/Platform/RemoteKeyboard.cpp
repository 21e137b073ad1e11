#include "Kivro/Platform/RemoteKeyboard.h"

namespace kivro {

QString RemoteKeyboard::whyNot(Access access) {
    QString why;
    switch (access) {
    case Access::missing:
        why = QStringLiteral("it offers apps no remote keyboard");
        break;
    case Access::refused:
        why = QStringLiteral("keyboard control was not allowed when it asked; it asks again when Kivro "
                             "next starts");
        break;
    case Access::failed:
    case Access::ready:
        why = QStringLiteral("its remote keyboard did not start");
        break;
    }
    return QStringLiteral("The desktop did not allow Kivro to type (%1).").arg(why);
}

} // namespace kivro
