#pragma once

#include "Kivro/Platform/DelayedTask.h"

#include <QColor>
#include <QObject>
#include <QString>

#include <optional>

namespace kivro {

// The one transient message of the collapsed notch. A newer message replaces the current one and
// restarts the hide timer; there is no queue. While the notch is not on screen yet (see
// waitForScreen()), a message stays and its time starts once the notch shows. GUI thread only.
class HUDModel final : public QObject {
    Q_OBJECT
public:
    struct HUD {
        QString symbol;
        // A level from 0 to 1, drawn as a bar.
        std::optional<double> value;
        std::optional<QString> label;
        // Absent: the readout's default colour.
        std::optional<QColor> tint;

        bool operator==(const HUD&) const = default;
    };

    explicit HUDModel(QObject* parent = nullptr);

    const std::optional<HUD>& current() const { return m_current; }
    // Observers hear of a change only when the new value differs.
    void setCurrent(std::optional<HUD> hud);

    // Shows `hud` now and hides it after `seconds`, unless a newer message came meanwhile.
    void show(const HUD& hud, double seconds);
    // Removes the message before its time.
    void hideNow();

    // The notch is not on screen yet: what is shown meanwhile (a save that failed at start, say)
    // waits for onScreen() to start its time, rather than end unseen.
    void waitForScreen();
    // The notch is on screen.
    void onScreen();

signals:
    void currentChanged();

private:
    std::optional<HUD> m_current;
    DelayedTask m_hideTask;
    bool m_waitingForScreen = false;
    double m_heldSeconds = 0;
};

} // namespace kivro
