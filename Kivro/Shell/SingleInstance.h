#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <filesystem>

class QLocalServer;
class QLocalSocket;

namespace kivro {

// Keeps one Kivro per user session. The first launch listens on a local socket in the runtime
// folder; a later launch connects, hands over its files and ends. The socket accepts only
// processes of the same user.
class SingleInstance final : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        // This process is the running instance now.
        Primary,
        // Another instance took the files; this process should end.
        Forwarded,
        // Another instance exists but did not take the files.
        ForwardFailed,
        // No instance could be claimed (the folder or socket failed); run without the guard.
        Unguarded,
    };

    explicit SingleInstance(std::filesystem::path runtimeFolder, QObject* parent = nullptr);
    ~SingleInstance() override;

    Outcome claim(const QStringList& files);
    // Why the last claim was not Primary or Forwarded.
    QString error() const { return m_error; }
    std::filesystem::path socketPath() const { return m_folder / "instance.sock"; }

    // Limits of one hand-over, so a stuck or hostile peer cannot hold or flood the app.
    static constexpr qint64 kMaxMessageBytes = 1 << 20;
    static constexpr int kTimeoutMs = 5000;

signals:
    // Files a later launch handed over: absolute paths, in the order given.
    void filesReceived(const QStringList& files);

private:
    bool forward(const QStringList& files);
    void accept();
    void read(QLocalSocket* socket);

    std::filesystem::path m_folder;
    QLocalServer* m_server = nullptr;
    QString m_error;
};

} // namespace kivro
