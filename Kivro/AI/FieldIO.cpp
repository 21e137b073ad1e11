#include "Kivro/AI/FieldIO.h"

#include "Kivro/AI/PasteQueue.h"
#include "Kivro/Base/HUDModel.h"
#include "Kivro/Kit/Palette.h"
#include "Kivro/Platform/Notifications.h"
#include "Kivro/Platform/SystemClipboard.h"

#include "KivroCore/Memory/AppIdentity.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QMimeData>
#include <QTimer>

namespace kivro {

Q_LOGGING_CATEGORY(lcField, "com.nelu.kivro.field")

namespace {
constexpr double kCaptureCap = 1.0;
}

const FieldIO::Set& FieldIO::editableRoles() {
    static const Set roles{"AXTextArea", "AXTextField", "AXComboBox", "AXSearchField"};
    return roles;
}

const FieldIO::Set& FieldIO::terminalApps() {
    static const Set apps{"com.apple.Terminal",    "com.googlecode.iterm2", "com.mitchellh.ghostty",
                          "dev.warp.Warp-Stable",  "net.kovidgoyal.kitty",  "org.alacritty",
                          "com.github.wez.wezterm"};
    return apps;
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

namespace {
// Keys sent through X would land in whichever X window has the focus, never in `app`: the text
// goes on the clipboard for the user to paste, and the notification says why.
bool leftOnClipboard(const std::string& text, const std::optional<RunningApp>& app,
                     const std::function<void(FieldIO::Outcome)>& done) {
    if (!app || !app->nativeWayland)
        return false;
    auto* offer = new QMimeData;
    offer->setText(QString::fromStdString(text));
    Platform::systemClipboard().write(offer);
    const QString name = app->name.empty() ? QStringLiteral("this app") : QString::fromStdString(app->name);
    Platform::notifications().post(
        QStringLiteral("Kivro can't type into %1").arg(name),
        QStringLiteral("In a Wayland session Kivro writes only into fields that accept text through "
                       "accessibility, and this one did not. The text is on the clipboard: press Ctrl+V to "
                       "paste it."));
    if (done)
        QTimer::singleShot(0, qApp, [done] { done(FieldIO::Outcome::leftOnClipboard); });
    return true;
}
} // namespace

void FieldIO::insert(std::string text, const Target& target, Placement placement,
                     std::function<void(Outcome)> done) {
    const std::string bundle = target.app ? target.app->appId : std::string();
    auto pasteIt = [text, target, placement, bundle, done] {
        if (leftOnClipboard(text, target.app, done))
            return;
        PasteQueue::Request request;
        request.text = text;
        request.selectAllFirst = placement == Placement::wholeField;
        request.terminal = isTerminal(bundle);
        if (target.app && target.app->window)
            request.window = target.app->window;
        request.element = target.element;
        request.done = [done](bool pasted) {
            if (done)
                done(pasted ? Outcome::pasted : Outcome::notPasted);
        };
        PasteQueue::shared().enqueue(std::move(request));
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

void FieldIO::paste(std::string text, bool selectAllFirst, std::function<void(Outcome)> done) {
    PasteQueue::Request request;
    request.text = std::move(text);
    request.selectAllFirst = selectAllFirst;
    auto app = Platform::frontApp().current();
    if (leftOnClipboard(request.text, app, done))
        return;
    request.terminal = app && isTerminal(app->appId);
    request.done = [done](bool pasted) {
        if (done)
            done(pasted ? Outcome::pasted : Outcome::notPasted);
    };
    PasteQueue::shared().enqueue(std::move(request));
}

void FieldIO::showNotPasted(Outcome outcome) {
    const bool copied = outcome == Outcome::leftOnClipboard;
    HUDModel::shared().show(
        {copied ? QStringLiteral("doc.on.clipboard") : QStringLiteral("exclamationmark.triangle.fill"),
         std::nullopt, copied ? QStringLiteral("Copied: Ctrl+V") : QStringLiteral("Not pasted"),
         Palette::gold()},
        2.5);
}

} // namespace kivro
