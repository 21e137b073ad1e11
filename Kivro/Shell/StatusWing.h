#pragma once

#include "Kivro/Base/NotchStatus.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

namespace kivro {

class ClockTimer;

// The trailing wing of the collapsed notch while no HUD message is up: a few glyphs telling what
// the machine and the app are busy with. Takes no clicks; only the capture dot has a tooltip.
class StatusWing final : public QWidget {
    Q_OBJECT
public:
    static constexpr double kSpacing = 5;
    static constexpr double kDot = 5;

    // The one most urgent activity.
    struct Indicator {
        QString symbol;
        double symbolSize = 10;
        QColor color;
        // A count or the countdown; empty for none.
        QString text;
        // The countdown is white, counts take the row's colour.
        bool whiteText = false;

        bool operator==(const Indicator&) const = default;
    };
    struct Content {
        bool captureDot = false;
        std::optional<Indicator> indicator;
        bool keepAwakeCup = false;

        bool operator==(const Content&) const = default;
        bool isEmpty() const { return !captureDot && !indicator && !keepAwakeCup; }
    };

    // What the wing shows for `status` at `now` (seconds since 2001).
    static Content content(const NotchStatus::Snapshot& status, double now);

    explicit StatusWing(NotchStatus& status, QWidget* parent = nullptr);
    ~StatusWing() override;

    const Content& shown() const { return m_content; }
    // Whether the one-second countdown timer runs.
    bool isTicking() const { return m_timer != nullptr; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void contentChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool event(QEvent* event) override;

private:
    void refresh();
    void updateTimer();
    double textWidth(const QString& text) const;

    NotchStatus& m_status;
    Content m_content;
    std::unique_ptr<ClockTimer> m_timer;
};

} // namespace kivro
