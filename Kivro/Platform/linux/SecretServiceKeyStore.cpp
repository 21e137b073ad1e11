#include "Kivro/Platform/linux/SecretServiceKeyStore.h"

#include <qt6keychain/keychain.h>

#include <QLoggingCategory>

namespace kivro {

namespace {

Q_LOGGING_CATEGORY(keyStoreLog, "com.nelu.kivro.keychain")

// Jobs delete themselves once they have answered. The plain-file fallback stays off: a key that
// cannot be kept safely is not kept at all.
template <typename JobType> JobType* makeJob(const QString& account) {
    auto* job = new JobType(QString::fromLatin1(KeyStore::kService));
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(account);
    return job;
}

} // namespace

void SecretServiceKeyStore::data(const QString& account, QObject* context, ReadDone done) {
    auto* job = makeJob<QKeychain::ReadPasswordJob>(account);
    QObject::connect(job, &QKeychain::Job::finished, context ? context : job, [job, done](QKeychain::Job*) {
        ReadResult result;
        switch (job->error()) {
        case QKeychain::NoError:
            result.status = ReadResult::Status::found;
            result.data = job->binaryData();
            break;
        case QKeychain::EntryNotFound:
            result.status = ReadResult::Status::notFound;
            break;
        default:
            result.status = ReadResult::Status::unavailable;
            result.detail = job->errorString();
            qCWarning(keyStoreLog).noquote() << "keyring read failed:" << result.detail;
            break;
        }
        done(result);
    });
    job->start();
}

void SecretServiceKeyStore::set(const QByteArray& bytes, const QString& account, QObject* context,
                                WriteDone done) {
    auto* job = makeJob<QKeychain::WritePasswordJob>(account);
    job->setBinaryData(bytes);
    QObject::connect(job, &QKeychain::Job::finished, context ? context : job, [job, done](QKeychain::Job*) {
        if (job->error() != QKeychain::NoError)
            qCWarning(keyStoreLog).noquote() << "keyring write failed:" << job->errorString();
        done(job->error() == QKeychain::NoError);
    });
    job->start();
}

void SecretServiceKeyStore::remove(const QString& account) {
    auto* job = makeJob<QKeychain::DeletePasswordJob>(account);
    QObject::connect(job, &QKeychain::Job::finished, job, [job](QKeychain::Job*) {
        if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
            qCWarning(keyStoreLog).noquote() << "keyring delete failed:" << job->errorString();
    });
    job->start();
}

namespace Platform::backend {
template <> std::unique_ptr<KeyStore> make<KeyStore>() {
    return std::make_unique<SecretServiceKeyStore>();
}
} // namespace Platform::backend

} // namespace kivro
