#include "Kivro/Platform/KeyMonitor.h"

namespace kivro {

QString KeyMonitor::name(SpecialKey key) {
    return key == SpecialKey::rightCtrl ? QStringLiteral("right Ctrl") : QStringLiteral("right Alt");
}

} // namespace kivro
