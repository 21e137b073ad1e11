#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <QPointer>

#include <deque>
#include <filesystem>

class QLocalSocket;
class QSocketNotifier;

namespace kivro {

// Keeps one Kivro per user session. The first launch listens on a local socket in the runtime
// folder; a later launch connects, hands over its files or the key action it was asked to run, and
// ends. The socket accepts only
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

    // `action`: a key action's name for the running instance, or empty.
    Outcome claim(const QStringList& files, const QString& action = {});
    // Why the last claim was not Primary or Forwarded.
    QString error() const { return m_error; }
    std::filesystem::path socketPath() const { return m_folder / "instance.sock"; }

    // Limits of one hand-over, so a stuck or hostile peer cannot hold or flood the app.
    static constexpr qint64 kMaxMessageBytes = 1 << 20;
    static constexpr int kTimeoutMs = 5000;
    // Hand-overs open at once; a new one beyond this closes the oldest.
    static constexpr std::size_t kMaxConnections = 16;

signals:
    // Files a later launch handed over: absolute paths, in the order given.
    void filesReceived(const QStringList& files);
    // A key action a later launch asked for, always a known action's name.
    void actionReceived(const QString& action);

private:
    bool forward(const QStringList& files, const QString& action);
    bool listen(const std::string& path);
    void stopListening();
    void accept();
    void adopt(int fd);
    void read(QLocalSocket* socket);

    std::filesystem::path m_folder;
    // Our own accept loop rather than QLocalServer's, which stops listening for good (and
    // deletes the socket) the first time accepting fails, as it does when the process is out of
    // file descriptors.
    int m_listenFd = -1;
    // Held open so that, out of descriptors, one can be freed to accept and drop a connection
    // that would otherwise stay pending and wake the loop forever.
    int m_spareFd = -1;
    bool m_loggedAcceptFailure = false;
    QSocketNotifier* m_notifier = nullptr;
    std::deque<QPointer<QLocalSocket>> m_connections;
    QString m_error;
};

} // namespace kivro
