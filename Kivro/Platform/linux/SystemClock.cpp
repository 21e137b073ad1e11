#include "Kivro/Platform/linux/SystemClock.h"

#include <QTimer>

#include <chrono>
#include <cmath>

namespace kivro {

namespace {
class QtTimer final : public ClockTimer {
public:
    QtTimer(double seconds, bool repeating, std::function<void()> fn) : m_timer(new QTimer) {
        const auto ms = static_cast<int>(std::lround(std::max(0.0, seconds) * 1000.0));
        // Short UI delays must not drift; long ones may be batched by the system.
        m_timer->setTimerType(ms < 2000 ? Qt::PreciseTimer : Qt::CoarseTimer);
        m_timer->setSingleShot(!repeating);
        m_timer->setInterval(ms);
        auto shared = std::make_shared<std::function<void()>>(std::move(fn));
        QObject::connect(m_timer, &QTimer::timeout, m_timer, [shared] {
            auto run = *shared;
            run();
        });
        m_timer->start();
    }
    ~QtTimer() override {
        // The callback may be running right now and destroying us; let Qt finish it first.
        m_timer->stop();
        m_timer->disconnect();
        m_timer->deleteLater();
    }

private:
    QTimer* m_timer;
};
} // namespace

double SystemClock::now() const {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::unique_ptr<ClockTimer> SystemClock::schedule(double seconds, bool repeating, std::function<void()> fn) {
    return std::make_unique<QtTimer>(seconds, repeating, std::move(fn));
}

namespace Platform::backend {
std::unique_ptr<Clock> makeClock() {
    return std::make_unique<SystemClock>();
}
} // namespace Platform::backend

} // namespace kivro
