#pragma once

#include <QObject>

#include <optional>

namespace kivro {

// What the collapsed notch's status wing and the tab bar show of the rest of the app. Each
// subsystem sets its own value; the notch only reads. Setting a value equal to the current one
// notifies nobody. GUI thread only.
class NotchStatus final : public QObject {
    Q_OBJECT
public:
    enum class FocusPhase { focus, rest };

    // Everything at one moment, for the pure rules that decide what is drawn.
    struct Snapshot {
        bool capturing = false;
        bool agentsWaiting = false;
        int agentsWorking = 0;
        FocusPhase focusPhase = FocusPhase::focus;
        // Seconds since 2001 when the running phase ends; absent while none runs (or it is paused).
        std::optional<double> focusEnd;
        bool musicPlaying = false;
        int shelfCount = 0;
        bool keepAwake = false;
        bool chatUnread = false;

        bool operator==(const Snapshot&) const = default;
    };

    explicit NotchStatus(QObject* parent = nullptr);

    const Snapshot& snapshot() const { return m_snapshot; }

    // Memory is recording the screen's text.
    void setCapturing(bool on);
    // A coding agent waits for the user (a permission prompt or a question).
    void setAgentsWaiting(bool waiting);
    // The number of agent sessions at work.
    void setAgentsWorking(int count);
    void setFocus(FocusPhase phase, std::optional<double> end);
    void setMusicPlaying(bool playing);
    void setShelfCount(int count);
    void setKeepAwake(bool on);
    void setChatUnread(bool unread);

signals:
    void capturingChanged();
    void agentsChanged();
    void focusChanged();
    void musicChanged();
    void shelfChanged();
    void keepAwakeChanged();
    void chatUnreadChanged();
    // After any of the above.
    void changed();

private:
    Snapshot m_snapshot;
};

} // namespace kivro
