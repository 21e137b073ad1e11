#pragma once

#include <QObject>

#include <initializer_list>

class QSocketNotifier;

namespace kivro {

// Catches POSIX signals with a handler that only writes the signal number to a self-pipe; the
// GUI thread reads the pipe and emits `received`. The signals are caught, never ignored, so child
// processes do not inherit an ignored SIGTERM or SIGINT.
class SignalBridge final : public QObject {
    Q_OBJECT
public:
    explicit SignalBridge(std::initializer_list<int> signalNumbers, QObject* parent = nullptr);
    ~SignalBridge() override;

signals:
    void received(int signalNumber);

private:
    void drain();

    QSocketNotifier* m_notifier = nullptr;
};

} // namespace kivro
