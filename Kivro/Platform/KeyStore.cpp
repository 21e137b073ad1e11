#include "Kivro/Platform/KeyStore.h"

namespace kivro {

QString KeyStore::unavailableText() {
    return QStringLiteral(
        "AI needs your desktop's keyring (Secret Service) to keep its key safe, and the keyring "
        "isn't available. Start or unlock it, then try again.");
}

} // namespace kivro
