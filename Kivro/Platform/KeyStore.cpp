#include "Kivro/Platform/KeyStore.h"

#include "Kivro/Platform/linux/SecretServiceKeyStore.h"

namespace kivro {

QString KeyStore::unavailableText() {
    return QStringLiteral(
        "AI needs your desktop's keyring (Secret Service) to keep its key safe, and the keyring "
        "isn't available. Start or unlock it, then try again.");
}

namespace Platform {

namespace {
std::unique_ptr<KeyStore>& current() {
    static std::unique_ptr<KeyStore> store;
    return store;
}
} // namespace

KeyStore& keyStore() {
    if (!current())
        current() = std::make_unique<SecretServiceKeyStore>();
    return *current();
}

void setKeyStore(std::unique_ptr<KeyStore> store) {
    current() = std::move(store);
}

} // namespace Platform
} // namespace kivro
