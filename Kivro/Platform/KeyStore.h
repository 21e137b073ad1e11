#pragma once

#include "Kivro/Platform/Service.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace kivro {

// The desktop's store of secrets: items of service "com.nelu.kivro", one per account name.
// Every answer arrives later on the GUI thread, never inside the call, and is dropped when the
// given context object has gone away. A store that cannot be reached says so; it never falls
// back to keeping a secret in a plain file.
class KeyStore {
public:
    static constexpr const char* kService = "com.nelu.kivro";

    struct ReadResult {
        enum class Status { found, notFound, unavailable };
        Status status = Status::notFound;
        QByteArray data;
        // The backend's own words on an unavailable store, for the log.
        QString detail;
    };
    using ReadDone = std::function<void(const ReadResult&)>;
    using WriteDone = std::function<void(bool stored)>;

    virtual ~KeyStore() = default;

    // The item's bytes.
    virtual void data(const QString& account, QObject* context, ReadDone done) = 0;
    // Adds the item or replaces its bytes.
    virtual void set(const QByteArray& bytes, const QString& account, QObject* context, WriteDone done) = 0;
    // Deletes the item; nothing is reported.
    virtual void remove(const QString& account) = 0;

    // What the user is told when no keyring can keep the key.
    static QString unavailableText();
};

namespace Platform {
// The process's key store: the desktop's Secret Service.
template <> std::unique_ptr<KeyStore> backend::make<KeyStore>();
inline KeyStore& keyStore() {
    return service<KeyStore>();
}
} // namespace Platform

} // namespace kivro
