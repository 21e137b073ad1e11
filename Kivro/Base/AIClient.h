#pragma once

#include "Kivro/Base/AIStream.h"

#include "KivroCore/AI/AIError.h"
#include "KivroCore/AI/InstallKey.h"

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

class QNetworkRequest;

namespace kivro {

class KeyStore;
class Settings;

// The one client of the AI service. It owns the install's state (whether AI is on, the actions
// left today, the last failure), signs every request with the install key, turns event streams
// into text pieces and error answers into user texts, forgets an install the service rejects,
// and writes every stream and JSON request to the AI request log. GUI thread only; nothing
// here blocks it.
class AIClient final : public QObject {
    Q_OBJECT
public:
    using AIError = kivro::AIError;

    // A failure of `json` or of registration: an AIError, or a failure outside the service's
    // answers (the network, an unreadable answer, the keyring) passed on with its description.
    class Failure {
    public:
        Failure(AIError error); // NOLINT: an AIError is a failure
        explicit Failure(QString description);
        const std::optional<AIError>& aiError() const { return m_error; }
        const QString& description() const { return m_description; }

    private:
        std::optional<AIError> m_error;
        QString m_description;
    };
    template <typename T> using Result = std::expected<T, Failure>;

    AIClient(Settings& settings, KeyStore& keyStore, std::filesystem::path logFile,
             QObject* parent = nullptr);
    ~AIClient() override;

    // Present means AI is on.
    const std::optional<QString>& installID() const { return m_installID; }
    // Actions left today, as "/v1/quota" last said; none until known.
    const std::optional<qint64>& remainingToday() const { return m_remainingToday; }
    // "<time> <path>: <text>" of the last failed stream or JSON request.
    const std::optional<QString>& lastError() const { return m_lastError; }

    // "aiBaseURL" when it holds an http or https URL, else the built-in root.
    QUrl baseURL() const;
    static QUrl builtInBaseURL();
    // The AI request log of the product folder.
    static std::filesystem::path logURL();
    const std::filesystem::path& logFile() const { return m_logFile; }
    // The user's language, with the region when it has two letters: "pt-BR", "es", "en".
    static QString locale();
    // The version text sent at registration.
    static QString appVersion();

    // Streams the answer to a POST of `body` to `path` ("/v1/chat").
    std::unique_ptr<AIStream> stream(const QString& path, const nlohmann::json& body);
    // The same answer gathered into one text. Destroying `context` stops the request.
    void complete(const QString& path, const nlohmann::json& body, QObject* context,
                  std::function<void(std::expected<QString, AIError>)> done);
    // One signed POST whose answer is a JSON object. The answer is dropped when `context` has
    // gone away; the request runs on.
    void json(const QString& path, const nlohmann::json& body, QObject* context,
              std::function<void(Result<nlohmann::json>)> done);
    // Turns AI on with the human check's token. The registration completes even when `context`
    // goes away; only the answer is dropped.
    void registerInstall(const QString& turnstileToken, QObject* context,
                         std::function<void(Result<void>)> done);
    // Updates `remainingToday` from "/v1/quota"; never reports a failure.
    void refreshQuota(std::function<void()> done = {});
    // Turns AI off: forgets the install and deletes the install key.
    void turnOff();

    // How long a request may go without receiving anything (60 s).
    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }

signals:
    void installIDChanged();
    void remainingTodayChanged();
    void lastErrorChanged();
    // A request was added to the log file.
    void requestLogged();

private:
    friend class AIStream;
    struct WholeAnswer {
        bool transportFailed = false;
        QString failure;
        int status = 0;
        QByteArray data;
    };
    using KeyDone = std::function<void(Result<InstallKey>)>;

    void startStream(AIStream* stream, const nlohmann::json& body);
    QUrl url(const QString& requestPath) const;
    void installKey(bool mustBeKept, KeyDone done);
    void signedRequest(const QByteArray& method, const QString& path, const QByteArray& body,
                       std::function<void(Result<QNetworkRequest>)> done);
    void send(const QByteArray& method, const QNetworkRequest& request, const QByteArray& body,
              std::function<void(const WholeAnswer&)> done);
    void log(const QString& path, const QByteArray& body);
    void forgetInstallIfRejected(int status);
    void recordFailure(const QString& path, const QString& text);
    void streamEndedWithDone();
    void setInstallID(std::optional<QString> id);
    void setRemainingToday(std::optional<qint64> remaining);

    Settings& m_settings;
    KeyStore& m_keyStore;
    std::filesystem::path m_logFile;
    QNetworkAccessManager m_network;
    std::chrono::milliseconds m_timeout{60000};
    std::optional<QString> m_installID;
    std::optional<qint64> m_remainingToday;
    std::optional<QString> m_lastError;
};

} // namespace kivro
