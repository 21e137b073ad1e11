#include "Kivro/Kit/RelativeTimeTicker.h"

#include <QEvent>
#include <QWidget>

#include <algorithm>

namespace kivro {

namespace {
// A little past the change, so the new text is what the clock then reads; and at most an hour,
// so a far change or a wall clock that jumps is caught up with.
constexpr double kPastTheChange = 0.01;
constexpr double kLongestWait = 3600;
} // namespace

RelativeTimeTicker::RelativeTimeTicker(QWidget* view, Refresh refresh, std::function<TimePoint()> now)
    : QObject(view), m_view(view), m_refresh(std::move(refresh)), m_now(std::move(now)) {
    if (!m_now)
        m_now = [] { return dates::fromReferenceSeconds(Platform::clock().date()); };
    view->installEventFilter(this);
}

RelativeTimeTicker::~RelativeTimeTicker() = default;

void RelativeTimeTicker::restart() {
    tick();
}

bool RelativeTimeTicker::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_view) {
        if (event->type() == QEvent::Show)
            tick();
        else if (event->type() == QEvent::Hide)
            m_timer.reset();
    }
    return QObject::eventFilter(watched, event);
}

void RelativeTimeTicker::tick() {
    m_timer.reset();
    if (!m_view->isVisible())
        return;
    const TimePoint now = m_now();
    const std::optional<TimePoint> next = m_refresh(now);
    if (!next)
        return;
    const double wait = std::clamp(std::chrono::duration<double>(*next - now).count(), 0.0, kLongestWait);
    m_timer = Platform::clock().schedule(wait + kPastTheChange, false, [this] { tick(); });
}

} // namespace kivro
