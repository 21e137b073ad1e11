#pragma once

#include "Kivro/Platform/Clock.h"
#include "KivroCore/Support/Dates.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace kivro {

// Keeps a view's relative times ("5s ago", "2 minutes ago") true while it is shown. `refresh`
// rewrites the texts that changed by `now` and returns when the next one will change
// (dates::nextRelativeChange); the ticker sleeps until then, on the process clock. Nothing runs
// while the view is hidden, and showing it refreshes at once.
class RelativeTimeTicker final : public QObject {
    Q_OBJECT
public:
    using Refresh = std::function<std::optional<TimePoint>(TimePoint now)>;

    // `now` is the wall clock of the dates shown; the process clock's date unless given.
    RelativeTimeTicker(QWidget* view, Refresh refresh, std::function<TimePoint()> now = {});
    ~RelativeTimeTicker() override;

    // The dates shown changed: refreshes at once when the view is shown.
    void restart();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void tick();

    QWidget* m_view;
    Refresh m_refresh;
    std::function<TimePoint()> m_now;
    std::unique_ptr<ClockTimer> m_timer;
};

} // namespace kivro
