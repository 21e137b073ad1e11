#include "Kivro/Base/FieldIO.h"
#include "Kivro/Base/HUDModel.h"
#include "Kivro/Base/PasteQueue.h"
#include "Kivro/Kit/Palette.h"
#include "Kivro/Platform/fake/FakeAccessibility.h"
#include "Kivro/Platform/fake/FakeClipboardOwner.h"
#include "Kivro/Platform/fake/FakeClock.h"
#include "Kivro/Platform/fake/FakeFrontApp.h"
#include "Kivro/Platform/fake/FakeKeySender.h"
#include "Kivro/Platform/fake/FakeNotifications.h"
#include "Kivro/Platform/fake/FakeRemoteKeyboard.h"
#include "Kivro/Platform/fake/FakeWindowSystem.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeData>

#include <gtest/gtest.h>

using namespace kivro;

namespace {

using Outcome = FieldIO::Outcome;
using WriteResult = Accessibility::WriteResult;
using Result = PasteQueue::Result;

// Every service FieldIO uses replaced by a fake; the clipboard is the offscreen one.
class FieldIOTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto clock = std::make_unique<FakeClock>();
        auto keys = std::make_unique<FakeKeySender>();
        auto ax = std::make_unique<FakeAccessibility>();
        auto front = std::make_unique<FakeFrontApp>();
        auto windows = std::make_unique<FakeWindowSystem>();
        auto owner = std::make_unique<FakeClipboardOwner>();
        auto remote = std::make_unique<FakeRemoteKeyboard>();
        m_owner = owner.get();
        m_remote = remote.get();
        Platform::setRemoteKeyboard(std::move(remote));
        Platform::setClipboardOwner(std::move(owner));
        m_clock = clock.get();
        m_keys = keys.get();
        m_ax = ax.get();
        m_front = front.get();
        m_windows = windows.get();
        Platform::setClock(std::move(clock));
        Platform::setKeySender(std::move(keys));
        Platform::setAccessibility(std::move(ax));
        Platform::setFrontApp(std::move(front));
        Platform::setWindowSystem(std::move(windows));
        m_windows->alive = {7, 8};
        setClipboard({{"text/plain", "user text"}, {"application/x-user", QByteArray("\x00\x01\xff", 3)}});
    }

    static void setClipboard(const std::vector<std::pair<QString, QByteArray>>& items) {
        auto* mime = new QMimeData;
        for (const auto& [format, data] : items)
            mime->setData(format, data);
        QGuiApplication::clipboard()->setMimeData(mime);
    }
    static QByteArray clip(const QString& format) {
        return QGuiApplication::clipboard()->mimeData()->data(format);
    }

    // Runs the fake clock forward in small steps, letting queued answers arrive in between.
    void advance(double seconds) {
        for (double t = 0; t < seconds - 1e-9; t += 0.01) {
            QCoreApplication::processEvents();
            m_clock->advance(std::min(0.01, seconds - t));
        }
        QCoreApplication::processEvents();
    }

    static RunningApp app(std::string id, bool electron = false) {
        return RunningApp{7, 4242, std::move(id), "Some App", "/usr/bin/some", electron};
    }

    FieldIO::Queue pastes() {
        return [this]() -> PasteQueue& { return m_pasteQueue; };
    }

    FieldIO::Target target(std::string id, bool electron = false) {
        auto field = std::make_shared<FakeAccessibility::Field>();
        field->value = "before";
        m_field = field.get();
        return FieldIO::Target{field, app(std::move(id), electron), {}};
    }

    FakeClock* m_clock = nullptr;
    FakeKeySender* m_keys = nullptr;
    FakeAccessibility* m_ax = nullptr;
    FakeFrontApp* m_front = nullptr;
    FakeWindowSystem* m_windows = nullptr;
    FakeAccessibility::Field* m_field = nullptr;
    FakeClipboardOwner* m_owner = nullptr;
    FakeRemoteKeyboard* m_remote = nullptr;
    HUDModel m_hud;
    PasteQueue m_pasteQueue;
};

struct AppCase {
    const char* id;
    bool terminal;
    bool pasteFirst;
};

class AppTables : public ::testing::TestWithParam<AppCase> {};

TEST_P(AppTables, LinuxIdsFindTheirApps) {
    EXPECT_EQ(FieldIO::isTerminal(std::string_view(GetParam().id)), GetParam().terminal);
    EXPECT_EQ(FieldIO::isPasteFirst(GetParam().id), GetParam().pasteFirst);
}

INSTANTIATE_TEST_SUITE_P(
    Table, AppTables,
    ::testing::Values(AppCase{"gnome-terminal-server", true, true},
                      AppCase{"org.gnome.Terminal.desktop", true, true}, AppCase{"konsole", true, true},
                      AppCase{"xterm", true, true}, AppCase{"kitty", true, false},
                      AppCase{"Alacritty", true, false}, AppCase{"wezterm-gui", true, false},
                      AppCase{"ghostty", true, true}, AppCase{"com.apple.Terminal", true, true},
                      AppCase{"firefox", false, true}, AppCase{"google-chrome", false, true},
                      AppCase{"chromium", false, true}, AppCase{"code", false, true},
                      AppCase{"telegram-desktop", false, true}, AppCase{"thunderbird", false, true},
                      AppCase{"slack", false, true}, AppCase{"notion-app", false, true},
                      AppCase{"figma-linux", false, true}, AppCase{"org.gnome.TextEditor", false, false},
                      AppCase{"", false, false}),
    [](const auto& info) {
        std::string name = info.param.id[0] ? info.param.id : "empty";
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

TEST(FieldIODecisions, WhenTextIsPastedInsteadOfWritten) {
    EXPECT_TRUE(FieldIO::writesByPaste("org.mozilla.firefox", false));
    EXPECT_TRUE(FieldIO::writesByPaste("firefox", false));
    EXPECT_TRUE(FieldIO::writesByPaste("org.gnome.TextEditor", true)) << "Electron";
    EXPECT_FALSE(FieldIO::writesByPaste("org.gnome.TextEditor", false));
    EXPECT_FALSE(FieldIO::writesByPaste("", false));

    EXPECT_TRUE(FieldIO::pastesAfterWrite(WriteResult::failed));
    EXPECT_TRUE(FieldIO::pastesAfterWrite(WriteResult::unchanged));
    EXPECT_FALSE(FieldIO::pastesAfterWrite(WriteResult::reformatted)) << "the text is in already";
    EXPECT_FALSE(FieldIO::pastesAfterWrite(WriteResult::verified));
}

TEST_F(FieldIOTest, CaptureAcceptsOnlyEditableOrTextFieldsAndNeverPasswords) {
    m_front->app = app("org.gnome.TextEditor");
    struct Case {
        std::string role, subrole;
        bool settable;
        std::optional<std::string> value;
        bool captured;
    };
    const Case cases[] = {
        {"AXTextField", "AXSecureTextField", true, "secret", false},
        {"AXSearchField", "", false, std::nullopt, true},
        {"AXGroup", "", false, std::nullopt, false},
        {"AXGroup", "", true, std::nullopt, true},
        {"AXStaticText", "", false, "text", true},
    };
    for (const auto& c : cases) {
        Accessibility::FieldRead read;
        read.role = c.role;
        read.subrole = c.subrole;
        read.valueSettable = c.settable;
        read.value = c.value;
        m_ax->focusedField = read;
        EXPECT_EQ(FieldIO::capture().has_value(), c.captured) << c.role << " " << c.subrole;
    }
}

TEST_F(FieldIOTest, CaptureCleansAndLeavesATerminalsValueUnread) {
    Accessibility::FieldRead read;
    read.role = "AXTextArea";
    read.value = "\n  Hello  \n\tworld\t\n\n";
    read.selection = " sel \n";
    read.windowTitle = "  Title  ";
    read.url = "https://example.org/a";
    read.nearbyText = "Label  \nOther";
    m_ax->focusedField = read;

    m_front->app = app("org.gnome.TextEditor");
    auto target = FieldIO::capture();
    ASSERT_TRUE(target);
    EXPECT_EQ(target->snapshot, (FieldSnapshot{"Hello\n\tworld", "sel", "Some App", "org.gnome.TextEditor",
                                               "  Title  ", "https://example.org/a", "Label\nOther"}));
    EXPECT_TRUE(m_ax->queries.back().readValue);
    EXPECT_EQ(m_ax->queries.back().pid, 4242);

    m_front->app = app("com.apple.Terminal");
    read.value.reset();
    m_ax->focusedField = read;
    target = FieldIO::capture();
    ASSERT_TRUE(target);
    EXPECT_FALSE(m_ax->queries.back().readValue);
    EXPECT_EQ(target->snapshot.value, "");
    EXPECT_EQ(target->snapshot.nearbyText, "");
    EXPECT_EQ(target->snapshot.selection, "sel");
    EXPECT_EQ(target->snapshot.url, "https://example.org/a");

    m_front->app.reset();
    EXPECT_FALSE(FieldIO::capture()) << "no front app, no field";
    m_front->app = app("com.nelu.kivro");
    m_front->app->pid = QCoreApplication::applicationPid();
    const auto asked = m_ax->queries.size();
    EXPECT_FALSE(FieldIO::capture()) << "our own window would have to answer the waiting thread";
    EXPECT_EQ(m_ax->queries.size(), asked);
}

TEST_F(FieldIOTest, InsertWritesOrPastesAsTheAppAndTheWriteDecide) {
    struct Case {
        const char* name;
        std::string app;
        bool electron;
        std::optional<WriteResult> write; // none: the default, a verified write
        bool triesWrite;
        Outcome outcome;
    };
    const Case cases[] = {
        {"pasteFirst", "firefox", false, std::nullopt, false, Outcome::pasted},
        {"electron", "some-electron-app", true, std::nullopt, false, Outcome::pasted},
        {"write fails", "org.gnome.TextEditor", false, WriteResult::failed, true, Outcome::pasted},
        {"unchanged", "org.gnome.TextEditor", false, WriteResult::unchanged, true, Outcome::pasted},
        {"reformatted", "org.gnome.TextEditor", false, WriteResult::reformatted, true, Outcome::written},
        {"verified", "org.gnome.TextEditor", false, std::nullopt, true, Outcome::written},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_ax->writes.clear();
        m_keys->sent.clear();
        m_ax->writeEffect = nullptr;
        if (c.write)
            m_ax->writeEffect = [r = *c.write](FakeAccessibility::Field&, const std::string&,
                                               Accessibility::Placement) { return r; };
        m_windows->active = 7;
        std::optional<Outcome> outcome;
        FieldIO::insert(pastes(), "New", target(c.app, c.electron), FieldIO::Placement::wholeField,
                        [&](Outcome o) { outcome = o; });
        advance(1.0);
        ASSERT_TRUE(outcome);
        EXPECT_EQ(*outcome, c.outcome);
        EXPECT_EQ(m_ax->writes.size(), c.triesWrite ? 1u : 0u);
        const bool pasted = c.outcome == Outcome::pasted;
        const std::vector<std::string> keys =
            pasted ? std::vector<std::string>{"ctrl+a", "ctrl+v"} : std::vector<std::string>{};
        EXPECT_EQ(m_keys->sent, keys);
        if (pasted) {
            EXPECT_EQ(m_windows->activations.back(), 7u) << "the captured window is brought back first";
        }
    }
}

TEST_F(FieldIOTest, APasteOffersConcealedTextThenGivesEveryFormatBack) {
    PasteQueue queue;
    std::optional<bool> pasted;
    queue.enqueue(
        {"Hello", true, false, std::nullopt, nullptr, [&](Result r) { pasted = r == Result::pasted; }});

    EXPECT_EQ(clip("text/plain"), "Hello");
    EXPECT_EQ(clip("x-kde-passwordManagerHint"), "secret");
    EXPECT_TRUE(QGuiApplication::clipboard()->mimeData()->hasFormat("org.nspasteboard.ConcealedType"));

    advance(0.05);
    EXPECT_TRUE(m_keys->sent.empty()) << "the clipboard settles first";
    advance(0.02);
    EXPECT_EQ(m_keys->sent, (std::vector<std::string>{"ctrl+a", "ctrl+v"}));
    advance(0.3);
    EXPECT_EQ(clip("text/plain"), "Hello") << "still on offer while the app reads it";
    EXPECT_FALSE(pasted);
    advance(0.1);
    ASSERT_TRUE(pasted);
    EXPECT_TRUE(*pasted);
    EXPECT_EQ(clip("text/plain"), "user text");
    EXPECT_EQ(clip("application/x-user"), QByteArray("\x00\x01\xff", 3));
    EXPECT_FALSE(QGuiApplication::clipboard()->mimeData()->hasFormat("x-kde-passwordManagerHint"));
}

// A busy app asks for the text long after the key press: the user's clipboard comes back only once it
// has, else that is what it pastes; when no app asks at all, it still comes back, and the text counts
// as not written.
TEST_F(FieldIOTest, TheClipboardComesBackOnceTheAppHasAskedForTheText) {
    PasteQueue queue;
    std::optional<bool> pasted;
    m_keys->appReads = false;
    queue.enqueue(
        {"Hello", false, false, std::nullopt, nullptr, [&](Result r) { pasted = r == Result::pasted; }});
    advance(2.0);
    ASSERT_EQ(m_keys->sent, std::vector<std::string>{"ctrl+v"});
    EXPECT_FALSE(pasted) << "no app has asked yet";
    EXPECT_EQ(clip("text/plain"), "Hello") << "the busy app asks at last, and gets the text";
    advance(0.05);
    EXPECT_FALSE(pasted) << "a moment for the other formats it may ask for";
    advance(0.2);
    ASSERT_TRUE(pasted);
    EXPECT_TRUE(*pasted);
    EXPECT_EQ(clip("text/plain"), "user text");

    std::optional<Result> result;
    queue.enqueue({"Nobody reads this", false, false, std::nullopt, nullptr, [&](Result r) { result = r; }});
    advance(PasteQueue::kRestoreLatest - 0.1);
    EXPECT_FALSE(result);
    advance(0.5);
    EXPECT_EQ(result, Result::notTaken);
    EXPECT_EQ(clip("text/plain"), "user text");
}

TEST_F(FieldIOTest, AnEmptyClipboardStaysEmpty) {
    QGuiApplication::clipboard()->clear();
    PasteQueue queue;
    bool done = false;
    queue.enqueue({"Hello", false, false, std::nullopt, nullptr, [&](Result) { done = true; }});
    advance(0.5);
    ASSERT_TRUE(done);
    const QMimeData* now = QGuiApplication::clipboard()->mimeData();
    EXPECT_TRUE(!now || now->formats().isEmpty());
}

// Its clipboard could not be given back: it is not taken, and nothing is pasted.
TEST_F(FieldIOTest, AClipboardWhoseOwnerDoesNotAnswerIsNeverTaken) {
    m_owner->answering = false;
    PasteQueue queue;
    std::optional<Result> result;
    queue.enqueue({"Hello", false, false, std::nullopt, nullptr, [&](Result r) { result = r; }});
    advance(0.5);
    EXPECT_EQ(result, Result::clipboardSilent);
    EXPECT_TRUE(m_keys->sent.empty());
    EXPECT_EQ(clip("text/plain"), "user text");
    EXPECT_EQ(clip("application/x-user"), QByteArray("\x00\x01\xff", 3));
}

TEST_F(FieldIOTest, KeysWaitUntilTheHotKeysModifiersAreUpButNotForever) {
    PasteQueue queue;
    m_keys->held = true;
    queue.enqueue({"a", false, false, std::nullopt, nullptr, nullptr});
    advance(0.5);
    EXPECT_TRUE(m_keys->sent.empty());
    m_keys->held = false;
    advance(0.03);
    EXPECT_EQ(m_keys->sent, std::vector<std::string>{"ctrl+v"});

    advance(0.5);
    m_keys->sent.clear();
    m_keys->held = true;
    queue.enqueue({"b", false, false, std::nullopt, nullptr, nullptr});
    advance(1.0);
    EXPECT_TRUE(m_keys->sent.empty());
    advance(0.1);
    EXPECT_EQ(m_keys->sent, std::vector<std::string>{"ctrl+v"}) << "sent after at most a second";
}

TEST_F(FieldIOTest, OverlappingPastesRunInTurnAndTheUsersClipboardComesBack) {
    PasteQueue queue;
    std::vector<std::string> order;
    std::vector<QByteArray> offered;
    m_keys->onSend = [&](const std::string&) { offered.push_back(clip("text/plain")); };
    queue.enqueue({"first", false, false, std::nullopt, nullptr, [&](Result) { order.push_back("first"); }});
    queue.enqueue(
        {"second", false, false, std::nullopt, nullptr, [&](Result) { order.push_back("second"); }});
    EXPECT_EQ(clip("text/plain"), "first");
    advance(1.0);
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(offered, (std::vector<QByteArray>{"first", "second"}));
    EXPECT_EQ(clip("text/plain"), "user text") << "the second paste saved the restored clipboard, not ours";
}

TEST_F(FieldIOTest, AQuitDuringAPasteGivesTheClipboardBackAndDropsTheRest) {
    PasteQueue queue;
    std::vector<bool> results;
    queue.enqueue({"first", false, false, std::nullopt, nullptr,
                   [&](Result r) { results.push_back(r == Result::pasted); }});
    queue.enqueue({"second", false, false, std::nullopt, nullptr,
                   [&](Result r) { results.push_back(r == Result::pasted); }});
    advance(0.1);
    queue.finishNow();
    EXPECT_EQ(results, (std::vector<bool>{true, false}));
    EXPECT_EQ(clip("text/plain"), "user text");
    EXPECT_FALSE(queue.isBusy());
    advance(1.0);
    EXPECT_EQ(m_keys->sent, std::vector<std::string>{"ctrl+v"});
}

TEST_F(FieldIOTest, ACopyDuringTheWaitWins) {
    PasteQueue queue;
    bool done = false;
    queue.enqueue({"ours", false, false, std::nullopt, nullptr, [&](Result) { done = true; }});
    advance(0.1);
    setClipboard({{"text/plain", "copied meanwhile"}});
    advance(0.4);
    ASSERT_TRUE(done);
    EXPECT_EQ(clip("text/plain"), "copied meanwhile");
}

TEST_F(FieldIOTest, NoPasteWhenTheFocusLeftTheCapturedField) {
    PasteQueue queue;
    auto field = std::make_shared<FakeAccessibility::Field>();
    field->focus = Accessibility::Focus::notFocused;
    std::optional<bool> pasted;
    queue.enqueue({"text", false, false, 7, field, [&](Result r) { pasted = r == Result::pasted; }});
    advance(0.3);
    EXPECT_FALSE(pasted) << "the focus may still arrive";
    advance(0.5);
    ASSERT_TRUE(pasted);
    EXPECT_FALSE(*pasted);
    EXPECT_TRUE(m_keys->sent.empty());
    EXPECT_EQ(clip("text/plain"), "user text");

    // An app that reports no focus: the captured window being active decides.
    field->focus = Accessibility::Focus::unknown;
    m_windows->active = 8;
    pasted.reset();
    queue.enqueue({"text", false, false, 7, field, [&](Result r) { pasted = r == Result::pasted; }});
    m_windows->active = 8; // activation did not take
    advance(1.0);
    ASSERT_TRUE(pasted);
    EXPECT_FALSE(*pasted);

    pasted.reset();
    queue.enqueue({"text", false, false, 7, field, [&](Result r) { pasted = r == Result::pasted; }});
    advance(1.0);
    ASSERT_TRUE(pasted);
    EXPECT_TRUE(*pasted);
    EXPECT_EQ(m_keys->sent, std::vector<std::string>{"ctrl+v"});
}

TEST_F(FieldIOTest, ATerminalGetsCtrlShiftVAndNeverALineBreak) {
    PasteQueue queue;
    std::optional<bool> pasted;
    queue.enqueue(
        {"ls\nrm -rf ~", true, true, std::nullopt, nullptr, [&](Result r) { pasted = r == Result::pasted; }});
    ASSERT_TRUE(pasted);
    EXPECT_FALSE(*pasted);
    EXPECT_EQ(clip("text/plain"), "user text") << "the clipboard is not touched";
    advance(0.5);
    EXPECT_TRUE(m_keys->sent.empty());

    pasted.reset();
    queue.enqueue(
        {"ls -la", true, true, std::nullopt, nullptr, [&](Result r) { pasted = r == Result::pasted; }});
    advance(0.5);
    ASSERT_TRUE(pasted);
    EXPECT_TRUE(*pasted);
    EXPECT_EQ(m_keys->sent, std::vector<std::string>{"ctrl+shift+v"})
        << "no Ctrl+A: it moves a shell's cursor";
}

TEST_F(FieldIOTest, ANativeWaylandFieldIsWrittenElsePastedThroughTheDesktopElseTheTextWaitsWithAReason) {
    using Access = RemoteKeyboard::Access;
    auto notes = std::make_unique<FakeNotifications>();
    FakeNotifications* posted = notes.get();
    Platform::setNotifications(std::move(notes));
    struct Case {
        const char* name;
        std::string app;
        std::optional<WriteResult> write; // none: the default, a verified write
        Access remote;
        bool triesWrite;
        Outcome outcome;
        const char* why; // in the notification's text
    };
    const Case cases[] = {
        {"verified", "org.gnome.TextEditor", std::nullopt, Access::ready, true, Outcome::written, ""},
        {"write fails", "org.gnome.TextEditor", WriteResult::failed, Access::ready, true, Outcome::pasted,
         ""},
        {"pasteFirst", "firefox", std::nullopt, Access::ready, false, Outcome::pasted, ""},
        {"no portal", "org.gnome.TextEditor", WriteResult::failed, Access::missing, true,
         Outcome::leftOnClipboard, "offers apps no remote keyboard"},
        {"refused", "org.gnome.TextEditor", WriteResult::unchanged, Access::refused, true,
         Outcome::leftOnClipboard, "was not allowed when it asked"},
        {"session failed", "firefox", std::nullopt, Access::failed, false, Outcome::leftOnClipboard,
         "did not start"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_ax->writes.clear();
        m_keys->sent.clear();
        m_remote->keys.sent.clear();
        m_remote->access = c.remote;
        posted->posted.clear();
        setClipboard({{"text/plain", "user text"}});
        m_ax->writeEffect = nullptr;
        if (c.write)
            m_ax->writeEffect = [r = *c.write](FakeAccessibility::Field&, const std::string&,
                                               Accessibility::Placement) { return r; };
        // X11 knows no window of it, and its focus is elsewhere.
        auto t = target(c.app);
        t.app->window = 0;
        t.app->nativeWayland = true;
        m_windows->active = 8;
        std::optional<Outcome> outcome;
        FieldIO::insert(pastes(), "New", t, FieldIO::Placement::wholeField, [&](Outcome o) { outcome = o; });
        advance(1.0);
        ASSERT_TRUE(outcome);
        EXPECT_EQ(*outcome, c.outcome);
        EXPECT_EQ(m_ax->writes.size(), c.triesWrite ? 1u : 0u);
        EXPECT_TRUE(m_keys->sent.empty()) << "keys through X would reach another window";
        const std::vector<std::string> typed{"ctrl+a", "ctrl+v"};
        EXPECT_EQ(m_remote->keys.sent, c.outcome == Outcome::pasted ? typed : std::vector<std::string>());
        const bool left = c.outcome == Outcome::leftOnClipboard;
        EXPECT_EQ(QString::fromUtf8(clip("text/plain")), left ? "New" : "user text");
        ASSERT_EQ(posted->posted.size(), left ? 1u : 0u);
        if (left) {
            EXPECT_EQ(posted->posted[0].summary, "Kivro can't type into Some App");
            for (const char* part : {"The desktop did not allow Kivro to type", c.why,
                                     "The text is on the clipboard: select all the text in the field "
                                     "(Ctrl+A), then press Ctrl+V "
                                     "to replace it."})
                EXPECT_TRUE(posted->posted[0].body.contains(QString::fromUtf8(part)))
                    << posted->posted[0].body.toStdString();
        }
    }

    // A paste into whatever has the focus, with a native Wayland app in front: a terminal's chord
    // through the desktop, else the text on the clipboard.
    for (const Access access : {Access::ready, Access::missing}) {
        RunningApp front = app(access == Access::ready ? "org.alacritty" : "org.gnome.TextEditor");
        front.window = 0;
        front.nativeWayland = true;
        m_front->setApp(front);
        m_keys->sent.clear();
        m_remote->keys.sent.clear();
        m_remote->access = access;
        setClipboard({{"text/plain", "user text"}});
        std::optional<Outcome> outcome;
        FieldIO::paste(pastes(), "Spoken", false, [&](Outcome o) { outcome = o; });
        advance(1.0);
        EXPECT_TRUE(m_keys->sent.empty());
        if (access == Access::ready) {
            EXPECT_EQ(outcome, Outcome::pasted);
            EXPECT_EQ(m_remote->keys.sent, std::vector<std::string>{"ctrl+shift+v"});
            EXPECT_EQ(QString::fromUtf8(clip("text/plain")), "user text");
        } else {
            EXPECT_EQ(outcome, Outcome::leftOnClipboard);
            EXPECT_EQ(QString::fromUtf8(clip("text/plain")), "Spoken");
        }
    }
}

// Text left on the clipboard is put in by hand: the words say how, to get what the write would have
// done (a user who only pressed Ctrl+V would add an answer meant to replace the draft).
TEST_F(FieldIOTest, TextLeftOnTheClipboardSaysHowToPasteItAsTheWriteWould) {
    auto notes = std::make_unique<FakeNotifications>();
    FakeNotifications* posted = notes.get();
    Platform::setNotifications(std::move(notes));
    m_remote->access = RemoteKeyboard::Access::missing;
    const struct {
        const char* name;
        std::string app;
        FieldIO::Placement placement;
        std::string selection;
        const char* steps;
        const char* hud;
    } cases[] = {
        {"whole field", "org.gnome.TextEditor", FieldIO::Placement::wholeField, "",
         "select all the text in the field (Ctrl+A), then press Ctrl+V to replace it.",
         "Copied: Ctrl+A, Ctrl+V"},
        {"whole field with a selection", "org.gnome.TextEditor", FieldIO::Placement::wholeField, "draft",
         "select all the text in the field (Ctrl+A), then press Ctrl+V to replace it.",
         "Copied: Ctrl+A, Ctrl+V"},
        {"selection", "org.gnome.TextEditor", FieldIO::Placement::selectionOrCaret, "old words",
         "press Ctrl+V to paste it over the selected text.", "Copied: Ctrl+V"},
        {"caret", "org.gnome.TextEditor", FieldIO::Placement::selectionOrCaret, "",
         "press Ctrl+V to paste it at the cursor.", "Copied: Ctrl+V"},
        {"terminal", "org.alacritty", FieldIO::Placement::wholeField, "", "press Ctrl+Shift+V to paste it.",
         "Copied: Ctrl+Shift+V"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        posted->posted.clear();
        auto t = target(c.app);
        t.app->window = 0;
        t.app->nativeWayland = true;
        t.snapshot.selection = c.selection;
        m_ax->writeEffect = [](FakeAccessibility::Field&, const std::string&, Accessibility::Placement) {
            return WriteResult::failed;
        };
        std::optional<Outcome> outcome;
        FieldIO::insert(pastes(), "Answer", t, c.placement, [&](Outcome o) { outcome = o; });
        advance(1.0);
        ASSERT_EQ(outcome, Outcome::leftOnClipboard);
        ASSERT_EQ(posted->posted.size(), 1u);
        EXPECT_TRUE(
            posted->posted[0].body.endsWith(QStringLiteral("The text is on the clipboard: ") + c.steps))
            << posted->posted[0].body.toStdString();
        FieldIO::showNotPasted(
            m_hud, *outcome,
            FieldIO::handPaste(t.app, c.placement == FieldIO::Placement::wholeField, !c.selection.empty()));
        ASSERT_TRUE(m_hud.current());
        EXPECT_EQ(m_hud.current()->label, c.hud);
        m_hud.hideNow();
    }
    m_ax->writeEffect = nullptr;
}

TEST_F(FieldIOTest, TextThatMissedItsFieldShowsTheGoldWarning) {
    const std::tuple<Outcome, const char*, const char*> cases[] = {
        {Outcome::notPasted, "exclamationmark.triangle.fill", "Not pasted"},
        {Outcome::leftOnClipboard, "doc.on.clipboard", "Copied: Ctrl+V"},
        {Outcome::notTaken, "exclamationmark.triangle.fill", "Not written: no app took the text"},
        {Outcome::clipboardSilent, "exclamationmark.triangle.fill",
         "Not written: the clipboard's app isn't answering"},
    };
    for (const auto& [outcome, symbol, label] : cases) {
        EXPECT_FALSE(FieldIO::reached(outcome));
        FieldIO::showNotPasted(m_hud, outcome);
        auto hud = m_hud.current();
        ASSERT_TRUE(hud);
        EXPECT_EQ(hud->symbol, symbol);
        EXPECT_EQ(hud->label, label);
        EXPECT_EQ(hud->tint, Palette::gold());
        m_hud.hideNow();
    }
}

} // namespace
