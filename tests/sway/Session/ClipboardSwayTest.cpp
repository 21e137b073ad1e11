// The clipboard on a compositor that offers data control: copies made in native Wayland apps reach
// Kivro as they are made, and what Kivro puts on the clipboard pastes in native apps at once.
#include "Kivro/Base/FieldIO.h"
#include "Kivro/Base/PasteQueue.h"
#include "Kivro/Platform/DesktopSession.h"
#include "Kivro/Platform/FrontApp.h"
#include "Kivro/Platform/SystemClipboard.h"
#include "Kivro/Platform/fake/FakeFrontApp.h"
#include "Kivro/Platform/fake/FakeNotifications.h"
#include "Kivro/Platform/fake/FakeRemoteKeyboard.h"
#include "Kivro/Platform/linux/DataControlClipboard.h"
#include "KivroCore/Clipboard/ClipboardStore.h"
#include "KivroCore/Support/Paths.h"

#include "RapidCopies.h"
#include "RunningKivro.h"
#include "TestEnv.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

using namespace kivro;

namespace {
// What a short-lived program prints, run to its end.
QByteArray output(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(10000))
        return {};
    return process.readAllStandardOutput();
}

// What a native app pastes: wl-paste reads the seat's clipboard as one does.
QString pasted() {
    return QString::fromUtf8(output("wl-paste", {"--no-newline"}));
}

// A native app that copies `text` and serves it until another copy replaces it. When it quits, the
// compositor drops its copy; the next test starts once that is known here too.
class NativeCopy {
public:
    explicit NativeCopy(const QString& text) : m_text(text) {
        m_process.start("wl-copy", {"--foreground", text});
        m_process.waitForStarted();
    }
    ~NativeCopy() {
        m_process.kill();
        m_process.waitForFinished(3000);
        if (QTest::qWaitFor([&] { return pasted() != m_text; }, 3000))
            QTest::qWait(100);
    }

private:
    QString m_text;
    QProcess m_process;
};

RunningApp textEditor() {
    RunningApp app{0, 4242, "org.gnome.TextEditor", "Text Editor", "/usr/bin/gnome-text-editor", false};
    app.nativeWayland = true;
    return app;
}

// Keys of the user in front, on the seat.
void press(const QStringList& arguments) {
    QProcess::execute("wtype", arguments);
}

// The history as the next launch would read it: the file with its journal.
std::vector<QJsonObject> history() {
    std::vector<QJsonObject> items;
    for (const ClipItem& item : ClipboardStore(paths::productFolder() / "Clipboard").load().items)
        items.push_back(QJsonDocument::fromJson(QByteArray::fromStdString(item.toJson().dump())).object());
    return items;
}

std::optional<QJsonObject> recorded(const QString& text) {
    for (const QJsonObject& item : history())
        if (item.value("text").toString() == text)
            return item;
    return std::nullopt;
}

class ClipboardOnSway : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(DesktopSession::current(), SessionKind::wayland);
        auto front = std::make_unique<FakeFrontApp>();
        front->setApp(textEditor());
        Platform::setFrontApp(std::move(front));
        auto notifications = std::make_unique<FakeNotifications>();
        m_posted = notifications.get();
        Platform::setNotifications(std::move(notifications));
        auto keyboard = std::make_unique<FakeRemoteKeyboard>();
        m_keyboard = keyboard.get();
        Platform::setRemoteKeyboard(std::move(keyboard));
    }
    void TearDown() override {
        Platform::setRemoteKeyboard(nullptr);
        Platform::setNotifications(nullptr);
        Platform::setFrontApp(nullptr);
    }

    std::optional<FieldIO::Outcome> pasteAndWait(const std::string& text) {
        std::optional<FieldIO::Outcome> outcome;
        FieldIO::paste([this] -> PasteQueue& { return m_queue; }, text, false,
                       [&](FieldIO::Outcome o) { outcome = o; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, 60000));
        return outcome;
    }

    FakeNotifications* m_posted = nullptr;
    FakeRemoteKeyboard* m_keyboard = nullptr;
    PasteQueue m_queue;
};
} // namespace

TEST_F(ClipboardOnSway, TheClipboardIsTheSeatsThroughDataControl) {
    EXPECT_NE(dynamic_cast<DataControlClipboard*>(&Platform::systemClipboard()), nullptr)
        << "sway offers data control; XWayland's bridge is not the clipboard here";
}

TEST_F(ClipboardOnSway, ANativeCopyIsSeenAtOnceAndCreditedToTheAppInFront) {
    SystemClipboard& clipboard = Platform::systemClipboard();
    const std::uint64_t before = clipboard.changeCount();
    NativeCopy copy("Ferry timetable, winter");
    ASSERT_TRUE(QTest::qWaitFor([&] { return clipboard.changeCount() > before; }, 60000))
        << "no X11 window has the focus, and the copy still arrives";
    EXPECT_TRUE(clipboard.ownerAnswers(0.3));
    EXPECT_TRUE(clipboard.formats().contains("text/plain")) << clipboard.formats().join(' ').toStdString();
    EXPECT_EQ(clipboard.data("text/plain"), QByteArray("Ferry timetable, winter"));
    ASSERT_TRUE(clipboard.ownerApp());
    EXPECT_EQ(clipboard.ownerApp()->name, "Text Editor");
}

TEST_F(ClipboardOnSway, TextLeftOnTheClipboardPastesInANativeApp) {
    SystemClipboard& clipboard = Platform::systemClipboard();
    m_keyboard->access = RemoteKeyboard::Access::missing;
    const std::uint64_t before = clipboard.changeCount();
    EXPECT_EQ(pasteAndWait("Meet at the pier"), FieldIO::Outcome::leftOnClipboard);
    EXPECT_EQ(pasted(), "Meet at the pier");
    ASSERT_EQ(m_posted->posted.size(), 1u);
    EXPECT_TRUE(m_posted->posted[0].body.endsWith("press Ctrl+V to paste it at the cursor."))
        << m_posted->posted[0].body.toStdString();
    // The compositor tells every client of the new selection, Kivro too: its own is no copy.
    QTest::qWait(300);
    EXPECT_EQ(clipboard.changeCount(), before);
    EXPECT_EQ(clipboard.ownerApp()->name, "Kivro");

    // The user's next copy replaces Kivro's text, and is one.
    NativeCopy copy("Pier 4, not 3");
    EXPECT_TRUE(QTest::qWaitFor([&] { return clipboard.changeCount() > before; }, 60000));
    EXPECT_EQ(clipboard.data("text/plain"), QByteArray("Pier 4, not 3"));
    EXPECT_EQ(clipboard.ownerApp()->name, "Text Editor");
}

// The native app in front asks the seat for the pasted text when the keys come, and gets it; the user's
// copy comes back after.
TEST_F(ClipboardOnSway, APasteGivesTheUsersNativeCopyBack) {
    SystemClipboard& clipboard = Platform::systemClipboard();
    const std::uint64_t before = clipboard.changeCount();
    NativeCopy copy("The user's own words");
    ASSERT_TRUE(QTest::qWaitFor([&] { return clipboard.changeCount() > before; }, 60000));
    m_keyboard->access = RemoteKeyboard::Access::ready;
    m_keyboard->keys.appReads = false;
    QString taken;
    m_keyboard->keys.onSend = [&](const std::string&) { taken = pasted(); };
    EXPECT_EQ(pasteAndWait("Dictated line"), FieldIO::Outcome::pasted);
    EXPECT_EQ(m_keyboard->keys.sent, std::vector<std::string>{"ctrl+v"});
    EXPECT_EQ(taken, "Dictated line");
    EXPECT_EQ(pasted(), "The user's own words");
}

// A paste waits until its app has asked for the text: the seat's reads of Kivro's offer are counted,
// though they are served from the copy the offer was made into.
TEST_F(ClipboardOnSway, TheSeatsReadsOfKivrosOfferAreCounted) {
    auto* offer = new CountedOffer;
    offer->setText("Counted");
    const CountedOffer::Reads reads = offer->reads();
    Platform::systemClipboard().write(offer);
    const std::uint64_t written = reads->load();
    EXPECT_EQ(pasted(), "Counted");
    EXPECT_EQ(reads->load(), written + 1);
}

// The whole program: a copy in a native window reaches the history, credited to that window's app.
TEST(KivroOnSway, CopiesInNativeAppsReachTheHistory) {
    test::RunningKivro kivro;
    ASSERT_TRUE(kivro.waitFor("launch:done")) << kivro.stderrText().toStdString();
    // The seat's keyboard, as a user has one all along: a window keeps the focus between key presses.
    QProcess keyboard;
    keyboard.start("wtype", {"-s", "120000"});
    ASSERT_TRUE(keyboard.waitForStarted());

    QProcess notes;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "wayland");
    env.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    notes.setProcessEnvironment(env);
    notes.start(KIVRO_A11Y_FIXTURE, {"--focus", "field", "--fill", "field=Harbour at dawn"});
    ASSERT_TRUE(notes.waitForStarted(30000));
    std::optional<RunningApp> front;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            front = Platform::frontApp().current();
            return front && front->pid == notes.processId();
        },
        60000));

    // Select all and copy in the native window, as the user does.
    press({"-M", "ctrl", "a", "-m", "ctrl"});
    press({"-M", "ctrl", "c", "-m", "ctrl"});
    std::optional<QJsonObject> item;
    EXPECT_TRUE(QTest::qWaitFor([&] { return (item = recorded("Harbour at dawn")).has_value(); }, 60000))
        << kivro.stderrText().toStdString();
    if (item) {
        EXPECT_EQ(item->value("sourceApp").toString().toStdString(), front->name);
    }

    // A copy by a program without a window goes to the app in front.
    {
        NativeCopy copy("Second copy, from a terminal");
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return recorded("Second copy, from a terminal").has_value(); }, 60000));
    }
    notes.kill();
    notes.waitForFinished(5000);
    keyboard.kill();
    keyboard.waitForFinished(5000);
    EXPECT_TRUE(kivro.stop()) << kivro.stderrText().toStdString();
}

// Copies by native Wayland programs a tenth of a second apart: each is read as the compositor
// announces it, before the next replaces it.
TEST(KivroOnSway, CopiesATenthOfASecondApartAreAllRecorded) {
    test::RunningKivro kivro;
    ASSERT_TRUE(kivro.waitFor("launch:done")) << kivro.stderrText().toStdString();
    const std::vector<std::string> copied = test::copyTenthsApart(20, [](const QByteArray& text) {
        // wl-copy serves its copy from a process of its own until the next replaces it.
        QProcess::execute("wl-copy", {QString::fromUtf8(text)});
    });
    const std::vector<std::string> missing = test::missingFromHistory(copied);
    EXPECT_TRUE(missing.empty()) << missing.size() << " of 20 missing, the first " << missing.front();
    EXPECT_TRUE(kivro.stop()) << kivro.stderrText().toStdString();
}
