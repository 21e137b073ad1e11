#include "Kivro/Base/AIClient.h"

#include "Kivro/Base/AppVersion.h"
#include "Kivro/Base/ReplyWatch.h"
#include "Kivro/Base/SettingKeys.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Platform/KeyStore.h"

#include "Kivro/Platform/ProductPaths.h"
#include "KivroCore/AI/AIProtocol.h"
#include "KivroCore/AI/AIRequestLog.h"
#include "KivroCore/AI/RequestSigning.h"
#include "KivroCore/Support/Version.h"

#include <QLocale>
#include <QLoggingCategory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTime>
#include <QTimer>

#include <ctime>

namespace kivro {

namespace {

Q_LOGGING_CATEGORY(aiLog, "com.nelu.kivro.ai")

const QString kInstallKeyAccount = QStringLiteral("installKey");

std::string_view view(const QByteArray& bytes) {
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

// Calls `fn` only while `context` lives; a call given no context always goes through.
template <typename Arg> std::function<void(Arg)> guarded(QObject* context, std::function<void(Arg)> fn) {
    return
        [hadContext = context != nullptr, alive = QPointer<QObject>(context), fn = std::move(fn)](Arg arg) {
            if (hadContext && !alive)
                return;
            fn(std::move(arg));
        };
}

// Bodies are written compact; a text that is not valid UTF-8 cannot be written at all.
std::optional<QByteArray> compactJson(const nlohmann::json& body) {
    try {
        return QByteArray::fromStdString(body.dump());
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

const QString kUnwritableBody = QStringLiteral("The request couldn't be written as JSON.");

} // namespace

AIClient::Failure::Failure(AIError error)
    : m_error(std::move(error)), m_description(QString::fromStdString(m_error->description())) {}

AIClient::Failure::Failure(QString description) : m_description(std::move(description)) {}

AIClient::AIClient(Settings& settings, KeyStore& keyStore, std::filesystem::path logFile, QObject* parent)
    : QObject(parent), m_settings(settings), m_keyStore(keyStore), m_logFile(std::move(logFile)),
      m_network(this) {
    // Only a stored text counts; anything else under the key is not an install.
    if (auto id = m_settings.find(Keys::aiInstallID))
        m_installID = *id;
}

AIClient::~AIClient() = default;

QUrl AIClient::builtInBaseURL() {
    return QUrl(QStringLiteral("https://ai.nelu.com"));
}

QUrl AIClient::baseURL() const {
    const QString text = m_settings.value(Keys::aiBaseURL);
    if (!text.isEmpty()) {
        const QUrl url(text, QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        if (url.isValid() && (scheme == "http" || scheme == "https") && !url.host().isEmpty())
            return url;
    }
    return builtInBaseURL();
}

std::filesystem::path AIClient::logURL() {
    return AIRequestLog::fileIn(Platform::productPaths().productFolder());
}

QString AIClient::locale() {
    const QLocale current;
    const bool noLanguage = current.language() == QLocale::C || current.language() == QLocale::AnyLanguage;
    const QString language = noLanguage ? QString() : QLocale::languageToCode(current.language());
    const QString region = current.territory() == QLocale::AnyTerritory
                               ? QString()
                               : QLocale::territoryToCode(current.territory());
    return QString::fromStdString(ai::localeTag(language.toStdString(), region.toStdString()));
}

QString AIClient::appVersion() {
    return appVersionString();
}

QUrl AIClient::url(const QString& requestPath) const {
    QUrl out = baseURL();
    out.setPath(QString::fromStdString(ai::joinedPath(out.path().toStdString(), requestPath.toStdString())));
    return out;
}

// ---- the install key ---------------------------------------------------------------------------

// The key for signing: the stored one, else a new one that is stored on the way. A keyring that
// cannot be read fails the request; replacing the key then would undo a good install. For
// registration (`mustBeKept`), a new key the keyring does not keep is never handed out, since
// every later request would then be signed by another key.
void AIClient::installKey(bool mustBeKept, KeyDone done) {
    m_keyStore.data(kInstallKeyAccount, this, [this, mustBeKept, done](const KeyStore::ReadResult& read) {
        using Status = KeyStore::ReadResult::Status;
        if (read.status == Status::unavailable)
            return done(std::unexpected(Failure(KeyStore::unavailableText())));
        try {
            if (read.status == Status::found)
                if (auto key = InstallKey::fromRaw(view(read.data)))
                    return done(*key);
            InstallKey key = InstallKey::generate();
            const std::string raw = key.rawRepresentation();
            m_keyStore.set(QByteArray(raw.data(), static_cast<qsizetype>(raw.size())), kInstallKeyAccount,
                           this, [done, key, mustBeKept](bool stored) {
                               if (mustBeKept && !stored)
                                   done(std::unexpected(Failure(KeyStore::unavailableText())));
                               else if (mustBeKept)
                                   done(key);
                           });
            if (!mustBeKept)
                done(key);
        } catch (const CryptoError& e) {
            done(std::unexpected(Failure(QString::fromUtf8(e.what()))));
        }
    });
}

// ---- requests ----------------------------------------------------------------------------------

void AIClient::signedRequest(const QByteArray& method, const QString& path, const QByteArray& body,
                             std::function<void(Result<QNetworkRequest>)> done) {
    if (!m_installID)
        return done(std::unexpected(Failure(AIError::notRegistered())));
    installKey(false, [this, method, path, body, done](Result<InstallKey> key) {
        if (!key)
            return done(std::unexpected(key.error()));
        // The install may have been forgotten while the keyring answered.
        if (!m_installID)
            return done(std::unexpected(Failure(AIError::notRegistered())));
        const std::int64_t timestamp = static_cast<std::int64_t>(std::time(nullptr));
        QNetworkRequest request(url(path));
        request.setTransferTimeout(0); // the reply watch times requests out
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        request.setRawHeader("X-Kivro-Install", m_installID->toUtf8());
        request.setRawHeader("X-Kivro-Timestamp", QByteArray::number(static_cast<qlonglong>(timestamp)));
        const QByteArray signedBody = method == "GET" ? QByteArray() : body;
        const std::string signature =
            RequestSigning::sign(*key, view(method), path.toStdString(), timestamp, view(signedBody));
        request.setRawHeader("X-Kivro-Signature", QByteArray::fromStdString(signature));
        done(request);
    });
}

void AIClient::send(const QByteArray& method, const QNetworkRequest& request, const QByteArray& body,
                    std::function<void(const WholeAnswer&)> done) {
    QNetworkReply* reply =
        method == "GET" ? m_network.get(request) : m_network.sendCustomRequest(request, method, body);
    auto* watch = new ReplyWatch(reply, m_timeout);
    connect(reply, &QNetworkReply::finished, this, [reply, watch, done] {
        WholeAnswer answer;
        answer.transportFailed = watch->transportFailed();
        answer.failure = watch->failureText();
        answer.status = ReplyWatch::status(reply);
        if (reply->isOpen())
            answer.data = reply->readAll();
        reply->deleteLater();
        done(answer);
    });
}

void AIClient::log(const QString& path, const QByteArray& body) {
    AIRequestLog::append(m_logFile, AIRequestLog::line(dates::now(), path.toStdString(), view(body)));
    emit requestLogged();
}

std::unique_ptr<AIStream> AIClient::stream(const QString& path, const nlohmann::json& body) {
    std::unique_ptr<AIStream> stream(new AIStream(path, this));
    QTimer::singleShot(0, stream.get(), [this, s = stream.get(), body] { startStream(s, body); });
    return stream;
}

void AIClient::startStream(AIStream* stream, const nlohmann::json& body) {
    if (!m_installID)
        return stream->fail(AIError::notRegistered());
    const auto bytes = compactJson(body);
    if (!bytes)
        return stream->fail(AIError::network(kUnwritableBody.toStdString()));
    log(stream->path(), *bytes);
    const QPointer<AIStream> alive(stream);
    signedRequest("POST", stream->path(), *bytes, [this, alive, bytes](Result<QNetworkRequest> request) {
        if (!alive || alive->isDone())
            return;
        if (!request) {
            const Failure& failure = request.error();
            return alive->fail(failure.aiError() ? *failure.aiError()
                                                 : AIError::network(failure.description().toStdString()));
        }
        alive->attach(m_network.post(*request, *bytes), m_timeout);
    });
}

void AIClient::complete(const QString& path, const nlohmann::json& body, QObject* context,
                        std::function<void(std::expected<QString, AIError>)> done) {
    // Owned by the context from here on, so the context's end stops the request.
    AIStream* s = stream(path, body).release();
    s->setParent(context ? context : this);
    connect(s, &AIStream::finished, s, [s, done] {
        s->deleteLater();
        done(s->text());
    });
    connect(s, &AIStream::failed, s, [s, done](const AIError& error) {
        s->deleteLater();
        done(std::unexpected(error));
    });
}

void AIClient::json(const QString& path, const nlohmann::json& body, QObject* context,
                    std::function<void(Result<nlohmann::json>)> done) {
    auto finish = guarded(context, std::move(done));
    auto later = [this, finish](Failure failure) {
        QTimer::singleShot(0, this, [finish, failure] { finish(std::unexpected(failure)); });
    };
    if (!m_installID)
        return later(AIError::notRegistered());
    const auto bytes = compactJson(body);
    if (!bytes)
        return later(Failure(kUnwritableBody));
    log(path, *bytes);
    signedRequest("POST", path, *bytes, [this, path, bytes, finish](Result<QNetworkRequest> request) {
        if (!request)
            return finish(std::unexpected(request.error()));
        send("POST", *request, *bytes, [this, path, finish](const WholeAnswer& answer) {
            if (answer.transportFailed)
                return finish(std::unexpected(Failure(answer.failure)));
            if (answer.status == 200) {
                try {
                    return finish(ai::objectAnswer(view(answer.data)));
                } catch (const AIError& e) {
                    return finish(std::unexpected(Failure(e)));
                } catch (const ai::AnswerFormatError& e) {
                    return finish(std::unexpected(Failure(QString::fromUtf8(e.what()))));
                }
            }
            forgetInstallIfRejected(answer.status);
            const AIError error = ai::errorFor(answer.status, view(answer.data));
            recordFailure(path, QString::fromStdString(error.description()));
            finish(std::unexpected(Failure(error)));
        });
    });
}

void AIClient::registerInstall(const QString& turnstileToken, QObject* context,
                               std::function<void(Result<void>)> done) {
    auto finish = guarded(context, std::move(done));
    installKey(true, [this, turnstileToken, finish](Result<InstallKey> key) {
        if (!key)
            return finish(std::unexpected(key.error()));
        const QByteArray body = QByteArray::fromStdString(ai::registrationBody(
            key->publicKeyBase64(), turnstileToken.toStdString(), appVersion().toStdString()));
        QNetworkRequest request(url(QStringLiteral("v1/register")));
        request.setTransferTimeout(0);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        send("POST", request, body, [this, finish](const WholeAnswer& answer) {
            if (answer.transportFailed)
                return finish(std::unexpected(Failure(answer.failure)));
            QString id;
            try {
                id = QString::fromStdString(ai::installIdFromRegistration(answer.status, view(answer.data)));
            } catch (const AIError& e) {
                return finish(std::unexpected(Failure(e)));
            } catch (const ai::AnswerFormatError& e) {
                return finish(std::unexpected(Failure(QString::fromUtf8(e.what()))));
            }
            setInstallID(id);
            m_settings.set(Keys::aiInstallID, id);
            refreshQuota([finish] { finish(Result<void>()); });
        });
    });
}

void AIClient::refreshQuota(std::function<void()> done) {
    auto finish = [done] {
        if (done)
            done();
    };
    signedRequest("GET", QStringLiteral("/v1/quota"), {}, [this, finish](Result<QNetworkRequest> request) {
        if (!request) {
            qCInfo(aiLog).noquote() << "allowance not refreshed:" << request.error().description();
            return finish();
        }
        send("GET", *request, {}, [this, finish](const WholeAnswer& answer) {
            if (answer.transportFailed) {
                qCInfo(aiLog).noquote() << "allowance not refreshed:" << answer.failure;
                return finish();
            }
            forgetInstallIfRejected(answer.status);
            if (answer.status == 200)
                if (auto quota = ai::quotaAnswer(view(answer.data)))
                    setRemainingToday(quota->actionsRemaining);
            finish();
        });
    });
}

void AIClient::turnOff() {
    setInstallID(std::nullopt);
    m_settings.remove(Keys::aiInstallID);
    m_keyStore.remove(kInstallKeyAccount);
}

// ---- state -------------------------------------------------------------------------------------

void AIClient::forgetInstallIfRejected(int status) {
    if (status != 401)
        return;
    setInstallID(std::nullopt);
    m_settings.remove(Keys::aiInstallID);
    setRemainingToday(std::nullopt);
}

void AIClient::recordFailure(const QString& path, const QString& text) {
    const QString time = QLocale().toString(QTime::currentTime(), QLocale::ShortFormat);
    const QString line =
        QString::fromStdString(ai::lastErrorLine(time.toStdString(), path.toStdString(), text.toStdString()));
    qCInfo(aiLog).noquote() << "request failed:" << line;
    if (m_lastError == line)
        return;
    m_lastError = line;
    emit lastErrorChanged();
}

void AIClient::streamEndedWithDone() {
    QTimer::singleShot(0, this, [this] { refreshQuota(); });
}

void AIClient::setInstallID(std::optional<QString> id) {
    if (m_installID == id)
        return;
    m_installID = std::move(id);
    emit installIDChanged();
}

void AIClient::setRemainingToday(std::optional<qint64> remaining) {
    if (m_remainingToday == remaining)
        return;
    m_remainingToday = remaining;
    emit remainingTodayChanged();
}

} // namespace kivro
