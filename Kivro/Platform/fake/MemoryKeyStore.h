#pragma once

#include "Kivro/Platform/KeyStore.h"

#include <QHash>

#include <optional>

namespace kivro {

// A key store in memory, for tests and for checking what the client keeps. Answers arrive on
// the event loop, as a real keyring's do.
class MemoryKeyStore final : public KeyStore {
public:
    void data(const QString& account, QObject* context, ReadDone done) override;
    void set(const QByteArray& bytes, const QString& account, QObject* context, WriteDone done) override;
    void remove(const QString& account) override;

    // While false, the store behaves like a desktop without a running keyring.
    void setAvailable(bool available) { m_available = available; }
    // While true, reads work but nothing can be stored.
    void setWritesFail(bool fail) { m_writesFail = fail; }

    std::optional<QByteArray> item(const QString& account) const;
    void putItem(const QString& account, const QByteArray& bytes) { m_items.insert(account, bytes); }
    int writeCount() const { return m_writes; }

private:
    QHash<QString, QByteArray> m_items;
    bool m_available = true;
    bool m_writesFail = false;
    int m_writes = 0;
};

} // namespace kivro
