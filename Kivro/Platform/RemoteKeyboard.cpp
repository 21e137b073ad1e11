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
    return QStringLiteral("The desktop did not allow Kivro to type (%1). The text is on the clipboard: "
                          "press Ctrl+V to paste it.")
        .arg(why);
}

namespace Platform {

namespace backend {
std::unique_ptr<RemoteKeyboard> makeRemoteKeyboard();
}

namespace {
std::unique_ptr<RemoteKeyboard>& slot() {
    static std::unique_ptr<RemoteKeyboard> instance;
    return instance;
}
} // namespace

RemoteKeyboard& remoteKeyboard() {
    if (!slot())
        slot() = backend::makeRemoteKeyboard();
    return *slot();
}

void setRemoteKeyboard(std::unique_ptr<RemoteKeyboard> keyboard) {
    slot() = std::move(keyboard);
}

} // namespace Platform

} // namespace kivro
