#pragma once

#include <QObject>

namespace kivro {

class NotchStatus;

// Keeps the display from sleeping while on, shown in the notch's status. `isOn` is true only while
// the hold is really taken; the hold goes at shutdown, and with the process in any case. GUI thread
// only.
class KeepAwake final : public QObject {
    Q_OBJECT
public:
    explicit KeepAwake(NotchStatus& status, QObject* parent = nullptr);

    bool isOn() const { return m_on; }
    void set(bool on);

signals:
    void isOnChanged(bool on);

private:
    NotchStatus& m_status;
    bool m_on = false;
};

} // namespace kivro
