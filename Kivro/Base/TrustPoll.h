#pragma once

#include <QObject>
#include <QTimer>

#include <optional>

namespace kivro {

// Keeps an eye on accessibility trust while a view that depends on it is shown. The answer comes
// from the accessibility bus, which may be slow, so each read runs on a worker thread and never
// holds up the GUI; the next read starts only after the last one answered.
class TrustPoll final : public QObject {
    Q_OBJECT
public:
    explicit TrustPoll(int intervalMs, QObject* parent = nullptr);
    ~TrustPoll() override;

    // Reads at once, then every interval until stop().
    void start();
    void stop();

    // The last answer; nothing before the first one.
    std::optional<bool> trusted() const { return m_trusted; }
    // The last answer, or before the first one what the desktop last told.
    bool lastKnown() const;
    // Asks the desktop for accessibility when a switch that needs it turns on untrusted; turning a
    // switch off never asks.
    void promptIfUntrusted(bool on) const;

signals:
    // The first answer.
    void known(bool trusted);
    // A later answer that differs from the one before.
    void changed(bool trusted);

private:
    void read();
    void answered(bool trusted);

    QTimer m_timer;
    std::optional<bool> m_trusted;
    bool m_reading = false;
};

} // namespace kivro
