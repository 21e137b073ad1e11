#include "Kivro/Platform/linux/SystemClock.h"

#include "Kivro/Platform/WakeupTrace.h"

#include <QSocketNotifier>
#include <QTimer>

#include <sys/timerfd.h>
#include <unistd.h>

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
        WakeupTrace::nameTimer(m_timer, fn);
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

class BootTimer final : public ClockTimer {
public:
    BootTimer(double seconds, std::function<void()> fn) {
        m_fd = ::timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC);
        if (m_fd < 0) {
            m_fallback = std::make_unique<QtTimer>(seconds, false, std::move(fn));
            return;
        }
        const double clamped = std::max(seconds, 0.001);
        itimerspec spec{};
        spec.it_value.tv_sec = static_cast<time_t>(clamped);
        spec.it_value.tv_nsec = static_cast<long>((clamped - std::floor(clamped)) * 1e9);
        ::timerfd_settime(m_fd, 0, &spec, nullptr);
        m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read);
        auto shared = std::make_shared<std::function<void()>>(std::move(fn));
        const int fd = m_fd;
        QObject::connect(m_notifier, &QSocketNotifier::activated, m_notifier, [shared, fd, n = m_notifier] {
            std::uint64_t expirations = 0;
            (void)!::read(fd, &expirations, sizeof expirations);
            n->setEnabled(false);
            auto run = *shared;
            run();
        });
    }
    ~BootTimer() override {
        if (m_notifier) {
            m_notifier->setEnabled(false);
            m_notifier->disconnect();
            m_notifier->deleteLater();
        }
        if (m_fd >= 0)
            ::close(m_fd);
    }

private:
    int m_fd = -1;
    QSocketNotifier* m_notifier = nullptr;
    std::unique_ptr<QtTimer> m_fallback;
};
} // namespace

double SystemClock::now() const {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::unique_ptr<ClockTimer> SystemClock::schedule(double seconds, bool repeating, std::function<void()> fn) {
    return std::make_unique<QtTimer>(seconds, repeating, std::move(fn));
}

std::unique_ptr<ClockTimer> SystemClock::scheduleCountingSleep(double seconds, std::function<void()> fn) {
    return std::make_unique<BootTimer>(seconds, std::move(fn));
}

namespace Platform::backend {
template <> std::unique_ptr<Clock> make<Clock>() {
    return std::make_unique<SystemClock>();
}
} // namespace Platform::backend

} // namespace kivro
