#include "Kivro/Base/TrustPoll.h"

#include "Kivro/Platform/Trust.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

namespace kivro {

TrustPoll::TrustPoll(int intervalMs, QObject* parent) : QObject(parent) {
    m_timer.setInterval(intervalMs);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &TrustPoll::read);
}

TrustPoll::~TrustPoll() = default;

void TrustPoll::start() {
    if (m_timer.isActive())
        return;
    m_timer.start();
    read();
}

void TrustPoll::stop() {
    m_timer.stop();
}

void TrustPoll::read() {
    if (m_reading)
        return;
    m_reading = true;
    Trust* trust = &Platform::trust();
    QPointer<TrustPoll> self(this);
    QThreadPool::globalInstance()->start([trust, self] {
        const bool answer = trust->isAccessibilityTrusted();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, answer] {
                if (self)
                    self->answered(answer);
            },
            Qt::QueuedConnection);
    });
}

void TrustPoll::answered(bool trusted) {
    m_reading = false;
    const std::optional<bool> before = m_trusted;
    m_trusted = trusted;
    if (!before)
        emit known(trusted);
    else if (*before != trusted)
        emit changed(trusted);
}

bool TrustPoll::lastKnown() const {
    return m_trusted ? *m_trusted : Platform::trust().accessibilityOn();
}

void TrustPoll::promptIfUntrusted(bool on) const {
    if (on && !lastKnown())
        Platform::trust().requestAccessibility();
}

} // namespace kivro
