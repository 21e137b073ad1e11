#pragma once

#include "Kivro/Platform/Accessibility.h"
#include "Kivro/Platform/DelayedTask.h"
#include "Kivro/Platform/KeySender.h"
#include "Kivro/Platform/SystemClipboard.h"
#include "Kivro/Platform/WindowSystem.h"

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
// asked for the text, or has handled the keys without asking. A clipboard whose owner does not answer
// is never taken, as it could not be given back. One queue for every
// feature: pastes never overlap, and each gives back what it saved. Waits are timers, so the GUI thread keeps
// serving the clipboard meanwhile.
class PasteQueue final : public QObject {
    Q_OBJECT
public:
    enum class Result {
        pasted,          // the app asked for the text
        notTaken,        // the keys were pressed, but no app asked for the text
        notPasted,       // no keys: a line break for a terminal, the field lost the focus, no way to type
        clipboardSilent, // the clipboard's owner did not answer, so its clipboard was not taken
    };

    struct Request {
        std::string text;
        bool selectAllFirst = false;
        bool terminal = false; // Ctrl+Shift+V; text with a line break is refused
        // The captured window to bring back first, and the element that must have the focus then.
        std::optional<std::uint64_t> window;
        std::shared_ptr<const AccessibleHandle> element;
        std::function<void(Result)> done;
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
    static constexpr double kBusyLatest = 30.0;   // the same, while the app has not handled the keys
    static constexpr int kSaveAttempts = 3;       // of reading the clipboard while copies replace it

    explicit PasteQueue(QObject* parent = nullptr);
    ~PasteQueue() override;

    void enqueue(Request request);
    // At quit: the paste under way gives the clipboard back now, waiting ones are not pasted.
    void finishNow();
    bool isBusy() const { return m_current.has_value(); }

    // Whether text may be pasted into a terminal: a line break could run a command.
    static bool safeForTerminal(std::string_view text);

private:
    using Saved = SystemClipboard::Contents;
    // Whether the app in front has handled the keys: not known (it cannot be asked), asked, handled.
    enum class Handling { unknown, asked, handled };

    void startNext();
    void save(int attempt);
    void saved(std::optional<Saved> saved, std::uint64_t changes, int attempt);
    void afterSettle();
    void waitForModifiers(double waited);
    void checkFocus(double waited);
    void sendKeys();
    void sendRemote(std::vector<std::pair<unsigned, KeySender::Key>> chords);
    void keysSent(bool ok);
    void askWhenHandled();
    void restoreOnceTaken(double waited, bool askedBefore);
    // An app asked for the text since the keys.
    bool taken() const;
    // No copy of someone's has replaced our text since it was offered.
    bool offerStillOn() const;
    void restore();
    void finish(Result result);

    std::deque<Request> m_queue;
    std::optional<Request> m_current;
    Saved m_saved;
    std::optional<std::uint64_t> m_offered; // the clipboard's change count once our text was on it
    CountedOffer::Reads m_reads;            // of our text by other programs
    std::uint64_t m_readsAtKeys = 0;
    bool m_keysSent = false;
    Handling m_handling = Handling::unknown;
    double m_waited = 0;     // since the keys, as restoreOnceTaken counts it
    double m_handledAt = 0;  // when the app answered that it had handled them
    std::uint64_t m_run = 0; // which paste a late answer of the remote keyboard belongs to
    DelayedTask m_step;
};

} // namespace kivro
