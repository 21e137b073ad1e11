#pragma once

#include "Kivro/Platform/KeyStore.h"

namespace kivro {

// The key store on the desktop's Secret Service (GNOME Keyring, KWallet and the like), through
// QtKeychain. Without a running service every operation reports the store unavailable.
class SecretServiceKeyStore final : public KeyStore {
public:
    void data(const QString& account, QObject* context, ReadDone done) override;
    void set(const QByteArray& bytes, const QString& account, QObject* context, WriteDone done) override;
    void remove(const QString& account) override;
};

} // namespace kivro
