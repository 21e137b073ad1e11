#include "Kivro/Base/FieldIO.h"

#include "Kivro/Base/HUDModel.h"
#include "Kivro/Base/PaletteColors.h"
#include "Kivro/Base/PasteQueue.h"
#include "Kivro/Platform/Notifications.h"
#include "Kivro/Platform/RemoteKeyboard.h"
#include "Kivro/Platform/SystemClipboard.h"

#include "KivroCore/Memory/Capture/AppIdentity.h"
#include "KivroCore/Memory/Capture/CaptureRules.h"

#include <QCoreApplication>
#include <QMimeData>
#include <QTimer>

#include <chrono>

namespace kivro {

namespace {
constexpr double kCaptureCap = 1.0;
}

const FieldIO::Set& FieldIO::editableRoles() {
    static const Set roles{"AXTextArea", "AXTextField", "AXComboBox", "AXSearchField"};
    return roles;
}

const FieldIO::Set& FieldIO::terminalApps() {
    return CaptureRules::terminals();
}

const FieldIO::Set& FieldIO::pasteFirstApps() {
    static const Set apps{"com.google.Chrome",
                          "com.brave.Browser",
                          "company.thebrowser.Browser",
                          "com.microsoft.edgemac",
                          "org.mozilla.firefox",
                          "com.operasoftware.Opera",
                          "com.vivaldi.Vivaldi",
                          "com.microsoft.VSCode",
                          "com.todesktop.230313mzl4w4u92",
                          "com.exafunction.windsurf",
                          "com.tinyspeck.slackmacgap",
                          "com.hnc.Discord",
                          "md.obsidian",
                          "notion.id",
                          "com.linear",
                          "com.apple.mail",
                          "com.apple.Terminal",
                          "com.googlecode.iterm2",
                          "com.mitchellh.ghostty",
                          "dev.warp.Warp-Stable",
                          "net.whatsapp.WhatsApp",
                          "ru.keepcoder.Telegram",
                          "com.figma.Desktop"};
    return apps;
}

bool FieldIO::isTerminal(std::optional<std::string_view> id) {
    return id && !id->empty() && terminalApps().contains(AppIdentity::canonical(*id));
}

bool FieldIO::isPasteFirst(std::string_view id) {
    if (id.empty())
        return false;
    const std::string canonical = AppIdentity::canonical(id);
    // The Linux Telegram is the desktop one; the listed id is the other build of the same app.
    return pasteFirstApps().contains(canonical) || canonical == "com.tdesktop.Telegram";
}

bool FieldIO::isElectron(const std::optional<RunningApp>& app) {
    return app && app->electron;
}

bool FieldIO::accepts(const Accessibility::FieldRead& read) {
    if (read.subrole == "AXSecureTextField")
        return false;
    return read.valueSettable || editableRoles().contains(read.role) || read.value.has_value();
}

FieldSnapshot FieldIO::snapshotOf(const Accessibility::FieldRead& read, const RunningApp& app,
                                  bool terminal) {
    FieldSnapshot s;
    s.value = terminal ? std::string() : FieldSnapshot::clean(read.value.value_or(std::string()));
    s.selection = FieldSnapshot::clean(read.selection);
    s.appName = app.name;
    s.bundleID = app.appId;
    s.windowTitle = read.windowTitle;
    s.url = read.url;
    s.nearbyText = terminal ? std::string() : FieldSnapshot::clean(read.nearbyText);
    return s;
}

bool FieldIO::writesByPaste(std::string_view bundleID, bool electron) {
    return isPasteFirst(bundleID) || electron;
}

bool FieldIO::pastesAfterWrite(Accessibility::WriteResult result) {
    // A field that changed but shows the text reformatted already holds it: pasting again would
    // put it in twice.
    return result == Accessibility::WriteResult::failed || result == Accessibility::WriteResult::unchanged;
}

std::optional<FieldIO::Target> FieldIO::capture() {
    auto app = Platform::frontApp().current();
    if (!app || app->pid <= 0)
        return std::nullopt;
    // Our own windows answer the bus on this very thread, which is waiting here.
    if (app->pid == QCoreApplication::applicationPid())
        return std::nullopt;
    const bool terminal = isTerminal(app->appId);
    auto read = Platform::accessibility().readFocusedField({app->pid, !terminal, kCaptureCap});
    if (!read || !accepts(*read))
        return std::nullopt;
    return Target{read->element, app, snapshotOf(*read, *app, terminal)};
}

void FieldIO::captureSettled(std::function<void(std::optional<Target>)> done) {
    if (auto target = capture()) {
        done(std::move(target));
        return;
    }
    const auto front = Platform::frontApp().current();
    const auto inactive = [pid = front ? front->pid : 0] {
        const auto active = Platform::accessibility().activeWindow();
        return pid > 0 && pid != QCoreApplication::applicationPid() && (!active || active->pid != pid);
    };
    if (!inactive()) {
        done(std::nullopt);
        return;
    }
    auto* timer = new QTimer;
    timer->setInterval(std::chrono::milliseconds(static_cast<int>(kSettlePoll * 1000)));
    const auto until =
        std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                               std::chrono::duration<double>(kSettleWait));
    QObject::connect(timer, &QTimer::timeout, [timer, until, inactive, done] {
        const bool late = std::chrono::steady_clock::now() >= until;
        std::optional<Target> target = inactive() && !late ? std::nullopt : capture();
        if (!target && !late)
            return;
        timer->stop();
        timer->deleteLater();
        done(std::move(target));
    });
    timer->start();
}

namespace {
// Where the desktop does not let Kivro type, the text waits on the clipboard for the user to paste,
// and the notification says why.
void leaveOnClipboard(const PasteQueue::Request& request, const RunningApp& app,
                      RemoteKeyboard::Access access, const std::function<void(FieldIO::Outcome)>& done) {
    auto* offer = new QMimeData;
    offer->setText(QString::fromStdString(request.text));
    Platform::systemClipboard().write(offer);
    const QString name = app.name.empty() ? QStringLiteral("this app") : QString::fromStdString(app.name);
    const auto how = FieldIO::handPaste(app, request.selectAllFirst, request.overSelection);
    Platform::notifications().post(QStringLiteral("Kivro can't type into %1").arg(name),
                                   QStringLiteral("%1 The text is on the clipboard: %2")
                                       .arg(RemoteKeyboard::whyNot(access), FieldIO::handPasteSteps(how)));
    if (done)
        done(FieldIO::Outcome::leftOnClipboard);
}

// Keys sent through X would land in whichever X window has the focus, never in a native Wayland
// app: its paste goes through the desktop's remote keyboard, which the desktop may not allow.
void enqueuePaste(const FieldIO::Queue& queue, PasteQueue::Request request,
                  const std::optional<RunningApp>& app, std::function<void(FieldIO::Outcome)> done) {
    request.done = [done](PasteQueue::Result result) {
        if (done)
            done(FieldIO::outcomeOf(result));
    };
    if (!app || !app->nativeWayland) {
        queue().enqueue(std::move(request));
        return;
    }
    Platform::remoteKeyboard().open(
        [queue, request, app = *app, done](RemoteKeyboard::Access access) mutable {
            if (access != RemoteKeyboard::Access::ready) {
                leaveOnClipboard(request, app, access, done);
                return;
            }
            request.remote = true;
            queue().enqueue(std::move(request));
        });
}
} // namespace

void FieldIO::insert(const Queue& queue, std::string text, const Target& target, Placement placement,
                     std::function<void(Outcome)> done) {
    const std::string bundle = target.app ? target.app->appId : std::string();
    auto pasteIt = [queue, text, target, placement, bundle, done] {
        PasteQueue::Request request;
        request.text = text;
        request.selectAllFirst = placement == Placement::wholeField;
        request.overSelection = !target.snapshot.selection.empty();
        request.terminal = isTerminal(bundle);
        if (target.app && target.app->window)
            request.window = target.app->window;
        request.element = target.element;
        enqueuePaste(queue, std::move(request), target.app, done);
    };
    if (writesByPaste(bundle, isElectron(target.app)) || !target.element) {
        pasteIt();
        return;
    }
    Platform::accessibility().write(target.element, text, placement,
                                    [pasteIt, done](Accessibility::WriteResult result) {
                                        if (pastesAfterWrite(result)) {
                                            pasteIt();
                                        } else if (done) {
                                            done(Outcome::written);
                                        }
                                    });
}

void FieldIO::paste(const Queue& queue, std::string text, bool selectAllFirst,
                    std::function<void(Outcome)> done) {
    PasteQueue::Request request;
    request.text = std::move(text);
    request.selectAllFirst = selectAllFirst;
    auto app = Platform::frontApp().current();
    request.terminal = app && isTerminal(app->appId);
    enqueuePaste(queue, std::move(request), app, std::move(done));
}

FieldIO::HandPaste FieldIO::handPaste(const std::optional<RunningApp>& app, bool wholeField,
                                      bool overSelection) {
    // A terminal's paste never selects first.
    if (app && isTerminal(app->appId))
        return HandPaste::terminal;
    if (wholeField)
        return HandPaste::wholeField;
    return overSelection ? HandPaste::overSelection : HandPaste::atCaret;
}

QString FieldIO::handPasteSteps(HandPaste how) {
    switch (how) {
    case HandPaste::overSelection:
        return QStringLiteral("press Ctrl+V to paste it over the selected text.");
    case HandPaste::wholeField:
        return QStringLiteral("select all the text in the field (Ctrl+A), then press Ctrl+V to replace it.");
    case HandPaste::terminal:
        return QStringLiteral("press Ctrl+Shift+V to paste it.");
    case HandPaste::atCaret:
        break;
    }
    return QStringLiteral("press Ctrl+V to paste it at the cursor.");
}

QString FieldIO::handPasteKeys(HandPaste how) {
    switch (how) {
    case HandPaste::wholeField:
        return QStringLiteral("Ctrl+A, Ctrl+V");
    case HandPaste::terminal:
        return QStringLiteral("Ctrl+Shift+V");
    case HandPaste::atCaret:
    case HandPaste::overSelection:
        break;
    }
    return QStringLiteral("Ctrl+V");
}

FieldIO::Outcome FieldIO::outcomeOf(PasteQueue::Result result) {
    switch (result) {
    case PasteQueue::Result::pasted:
        return Outcome::pasted;
    case PasteQueue::Result::notTaken:
        return Outcome::notTaken;
    case PasteQueue::Result::clipboardSilent:
        return Outcome::clipboardSilent;
    case PasteQueue::Result::notPasted:
        break;
    }
    return Outcome::notPasted;
}

void FieldIO::showNotPasted(HUDModel& hud, Outcome outcome, HandPaste how) {
    const bool copied = outcome == Outcome::leftOnClipboard;
    QString label = QStringLiteral("Not pasted");
    if (copied)
        label = QStringLiteral("Copied: %1").arg(handPasteKeys(how));
    else if (outcome == Outcome::notTaken)
        label = QStringLiteral("Not written: no app took the text");
    else if (outcome == Outcome::clipboardSilent)
        label = QStringLiteral("Not written: the clipboard's app isn't answering");
    hud.show({copied ? QStringLiteral("doc.on.clipboard") : QStringLiteral("exclamationmark.triangle.fill"),
              std::nullopt, label, Palette::gold()},
             copied || outcome == Outcome::notPasted ? 2.5 : 3.5);
}

} // namespace kivro
