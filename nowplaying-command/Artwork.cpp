#include "Artwork.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QThreadPool>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kivro::nowplaying {

Artwork::Artwork(QObject* parent) : QObject(parent) {}

std::optional<QByteArray> Artwork::readFile(const QString& path) {
    const QByteArray native = path.toLocal8Bit();
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return std::nullopt;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kMaxBytes)
        return std::nullopt;
    QByteArray bytes;
    bytes.resize(kMaxBytes + 1);
    qint64 total = 0;
    while (total < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + total, static_cast<std::size_t>(bytes.size() - total));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        total += n;
    }
    // The file may have grown since it was measured.
    if (total > kMaxBytes || total == 0)
        return std::nullopt;
    bytes.resize(total);
    return bytes;
}

void Artwork::load(const QString& text, std::function<void(std::optional<QByteArray>)> done) {
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("file") && url.isLocalFile()) {
        QPointer<Artwork> self(this);
        const QString path = url.toLocalFile();
        QThreadPool::globalInstance()->start([self, path, done = std::move(done)]() mutable {
            auto bytes = readFile(path);
            if (!self)
                return;
            QMetaObject::invokeMethod(
                self.data(),
                [self, bytes = std::move(bytes), done = std::move(done)]() mutable {
                    if (self)
                        done(std::move(bytes));
                },
                Qt::QueuedConnection);
        });
        return;
    }
    if (scheme != QLatin1String("https") || url.host().isEmpty()) {
        done(std::nullopt);
        return;
    }
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    QNetworkRequest request(url);
    request.setTransferTimeout(kTimeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = m_network->get(request);
    auto tooLarge = std::make_shared<bool>(false);
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply, tooLarge](qint64 received, qint64 total) {
        if (received > kMaxBytes || total > kMaxBytes) {
            *tooLarge = true;
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [reply, tooLarge, done = std::move(done)] {
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (*tooLarge || reply->error() != QNetworkReply::NoError || status != 200) {
            done(std::nullopt);
            return;
        }
        QByteArray bytes = reply->read(kMaxBytes + 1);
        if (bytes.isEmpty() || bytes.size() > kMaxBytes)
            done(std::nullopt);
        else
            done(std::move(bytes));
    });
}

} // namespace kivro::nowplaying
