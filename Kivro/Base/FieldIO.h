#pragma once

#include "Kivro/Base/PasteQueue.h"
#include "Kivro/Platform/Accessibility.h"
#include "Kivro/Platform/FrontApp.h"

#include "KivroCore/AI/FieldSnapshot.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace kivro {

class HUDModel;

// The one place that reads the focused text field of any app and puts text back into it: through
// the accessibility interface when that is allowed and verifiably works, else by pasting.
// GUI thread only.
class FieldIO final {
public:
    using Placement = Accessibility::Placement;
    // The app's one paste queue, asked for only when a paste is due.
    using Queue = std::function<PasteQueue&()>;

    // One captured field, taken when a feature starts and written back to later.
    struct Target {
        std::shared_ptr<const AccessibleHandle> element;
        std::optional<RunningApp> app;
        FieldSnapshot snapshot;
    };

    // What became of text meant for a field. Callers show showNotPasted(outcome) when it did not
    // get there. leftOnClipboard: no way into the app's field (a native Wayland app whose field
    // took no accessible write, where the desktop does not let Kivro type); the text waits on the
    // clipboard and a notification says why. notTaken: the paste keys were pressed, but the app
    // never asked for the text. clipboardSilent: the program holding the clipboard did not answer,
    // so the clipboard was not taken from it.
    enum class Outcome { written, pasted, notPasted, leftOnClipboard, notTaken, clipboardSilent };
    static bool reached(Outcome outcome) { return outcome == Outcome::written || outcome == Outcome::pasted; }
    // What the user does to put in text left on the clipboard, to get what the write would have
    // done: paste at the cursor, over the selected text, over the whole field (select all first),
    // or with a terminal's paste keys.
    enum class HandPaste { atCaret, overSelection, wholeField, terminal };
    static HandPaste handPaste(const std::optional<RunningApp>& app, bool wholeField, bool overSelection);
    // The steps, ending a sentence ("press Ctrl+V to paste it at the cursor."), and the short form.
    static QString handPasteSteps(HandPaste how);
    static QString handPasteKeys(HandPaste how);

    using Set = std::set<std::string, std::less<>>;
    // Fields with these roles are accepted even when their value cannot be set.
    static const Set& editableRoles();
    // Apps whose value is never read and whose paste is Ctrl+Shift+V.
    static const Set& terminalApps();
    // Apps always written by pasting, never through the accessibility interface.
    static const Set& pasteFirstApps();

    // Whether `id` (a bundle identifier or any Linux id of the app) is a terminal / paste-first app.
    static bool isTerminal(std::optional<std::string_view> id);
    static bool isPasteFirst(std::string_view id);
    static bool isElectron(const std::optional<RunningApp>& app);

    // Whether a read field is one we work on: not a password field, and settable, or of an
    // editable role, or holding a text value.
    static bool accepts(const Accessibility::FieldRead& read);
    // The snapshot of a read field of `app`; `terminal` empties the value and the nearby text.
    static FieldSnapshot snapshotOf(const Accessibility::FieldRead& read, const RunningApp& app,
                                    bool terminal);

    // Whether insert() goes straight to pasting, and whether it pastes after a write with `result`.
    static bool writesByPaste(std::string_view bundleID, bool electron);
    static bool pastesAfterWrite(Accessibility::WriteResult result);

    // The focused field of the front app now, or nothing (no field, a password field, neither
    // editable nor text, no accessibility). Blocks for at most 1 s.
    static std::optional<Target> capture();
    // The same, for a hot key: when there is none while the accessibility bus has the front app's
    // window inactive (GTK 4 says so while the key's grab lasts), it is read again as the app
    // comes back, for at most kSettleWait seconds. `done` runs on the GUI thread.
    static constexpr double kSettleWait = 1.5;
    static constexpr double kSettlePoll = 0.05;
    static void captureSettled(std::function<void(std::optional<Target>)> done);

    // Puts `text` into the captured field; `done` runs on the GUI thread when the text is in place
    // (after a paste: after the clipboard came back) or known not to be.
    static void insert(const Queue& queue, std::string text, const Target& target, Placement placement,
                       std::function<void(Outcome)> done);
    // Pastes into whatever has the keyboard focus, with Ctrl+A first when `selectAllFirst`.
    static void paste(const Queue& queue, std::string text, bool selectAllFirst,
                      std::function<void(Outcome)> done);

    static Outcome outcomeOf(PasteQueue::Result result);

    // The notch's warning for text that could not be put in, gold: "Not pasted", or, when it was
    // left on the clipboard, "Copied: " and the keys that put it in as `how` says (2.5 s); why it
    // was not written when no app took it or the clipboard could not be kept (3.5 s).
    static void showNotPasted(HUDModel& hud, Outcome outcome = Outcome::notPasted,
                              HandPaste how = HandPaste::atCaret);
};

} // namespace kivro
