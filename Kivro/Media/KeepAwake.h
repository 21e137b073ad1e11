#pragma once

#include <QObject>

namespace kivro {

// Keeps the display from sleeping while on. `isOn` is true only while the hold is really taken;
// the hold goes at shutdown, and with the process in any case. GUI thread only.
class KeepAwake final : public QObject {
    Q_OBJECT
public:
    explicit KeepAwake(QObject* parent = nullptr);

    bool isOn() const { return m_on; }
    void set(bool on);

signals:
    void isOnChanged(bool on);

private:
    bool m_on = false;
};

} // namespace kivro
