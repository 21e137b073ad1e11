#include "Kivro/Platform/fake/MemoryKeyStore.h"

#include <QCoreApplication>
#include <QTimer>

namespace kivro {

namespace {
void later(QObject* context, std::function<void()> fn) {
    QTimer::singleShot(0, context ? context : QCoreApplication::instance(), std::move(fn));
}
} // namespace

void MemoryKeyStore::data(const QString& account, QObject* context, ReadDone done) {
    ReadResult result;
    if (!m_available) {
        result.status = ReadResult::Status::unavailable;
        result.detail = QStringLiteral("No keyring is running.");
    } else if (auto it = m_items.constFind(account); it != m_items.constEnd()) {
        result.status = ReadResult::Status::found;
        result.data = *it;
    }
    later(context, [done, result] { done(result); });
}

void MemoryKeyStore::set(const QByteArray& bytes, const QString& account, QObject* context, WriteDone done) {
    const bool stored = m_available && !m_writesFail;
    if (stored) {
        m_items.insert(account, bytes);
        ++m_writes;
    }
    later(context, [done, stored] { done(stored); });
}

void MemoryKeyStore::remove(const QString& account) {
    if (m_available)
        m_items.remove(account);
}

std::optional<QByteArray> MemoryKeyStore::item(const QString& account) const {
    auto it = m_items.constFind(account);
    if (it == m_items.constEnd())
        return std::nullopt;
    return *it;
}

} // namespace kivro
