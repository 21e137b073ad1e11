#pragma once

#include "Kivro/Platform/Accessibility.h"
#include "Kivro/Platform/DelayedTask.h"
#include "Kivro/Platform/KeySender.h"
#include "Kivro/Platform/SystemClipboard.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QMimeData;

namespace kivro {

// Puts text into another app by pasting: the user's clipboard is saved, the text offered in its
// place (marked concealed, so clipboard tools leave it out), Ctrl+V pressed through XTest (or the
// desktop's remote keyboard, for a native Wayland app), and the clipboard given back once the app has
// asked for the text. One queue for every
// feature: pastes never overlap, and each gives back what it saved. Waits are timers, so the GUI thread keeps
// serving the clipboard meanwhile.
class PasteQueue final : public QObject {
    Q_OBJECT
public:
    struct Request {
        std::string text;
        bool selectAllFirst = false;
        bool terminal = false; // Ctrl+Shift+V; text with a line break is refused
        // The captured window to bring back first, and the element that must have the focus then.
        std::optional<std::uint64_t> window;
        std::shared_ptr<const AccessibleHandle> element;
        std::function<void(bool pasted)> done;
        bool remote = false;        // keys through the desktop's remote keyboard, which Wayland apps hear
        bool overSelection = false; // the field had text selected, which the paste replaces
    };

    // Seconds between the steps.
    static constexpr double kSettle = 0.06;       // after the clipboard is set
    static constexpr double kModifierPoll = 0.02; // while the user still holds the hot key
    static constexpr double kModifierWait = 1.0;  // at most
    static constexpr double kFocusPoll = 0.05;    // while the activated window takes the focus
    static constexpr double kFocusWait = 0.5;     // at most
    static constexpr double kRestoreDelay = 0.35; // after the key press, once the app has asked for the text
    static constexpr double kReadPoll = 0.05;     // while a busy app has not asked yet
    static constexpr double kReadGrace = 0.1;     // after it asked late, for the other formats it may ask for
    static constexpr double kRestoreLatest = 5.0; // after the key press, when no app asks
    static constexpr double kOwnerWait = 0.3;     // for the clipboard's owner to answer at all

    explicit PasteQueue(QObject* parent = nullptr);
    ~PasteQueue() override;

    void enqueue(Request request);
    // At quit: the paste under way gives the clipboard back now, waiting ones are not pasted.
    void finishNow();
    bool isBusy() const { return m_current.has_value(); }

    // Whether text may be pasted into a terminal: a line break could run a command.
    static bool safeForTerminal(std::string_view text);

private:
    using Saved = std::vector<std::pair<QString, QByteArray>>;

    void startNext();
    void afterSettle();
    void waitForModifiers(double waited);
    void checkFocus(double waited);
    void sendKeys();
    void sendRemote(std::vector<std::pair<unsigned, KeySender::Key>> chords);
    void keysSent(bool ok);
    void restoreOnceTaken(double waited, bool askedBefore);
    // No copy of someone's has replaced our text since it was offered.
    bool offerStillOn() const;
    void restore();
    void finish(bool pasted);

    std::deque<Request> m_queue;
    std::optional<Request> m_current;
    Saved m_saved;
    std::optional<std::uint64_t> m_offered; // the clipboard's change count once our text was on it
    CountedOffer::Reads m_reads;            // of our text by other programs
    std::uint64_t m_readsAtKeys = 0;
    bool m_pasted = false;
    std::uint64_t m_run = 0; // which paste a late answer of the remote keyboard belongs to
    DelayedTask m_step;
};

} // namespace kivro
