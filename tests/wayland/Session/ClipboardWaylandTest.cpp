#include "KivroCore/Clipboard/ClipboardStore.h"
#include "KivroCore/Support/Paths.h"

#include "RapidCopies.h"
#include "RunningKivro.h"
#include "SeatInput.h"
#include "TestEnv.h"

#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

#include <set>

using namespace kivro;

namespace {
// The texts of the history as the next launch would read it: the file with its journal.
std::set<std::string> recorded() {
    std::set<std::string> texts;
    for (const ClipItem& item : ClipboardStore(paths::productFolder() / "Clipboard").load().items)
        texts.insert(item.text);
    return texts;
}
} // namespace

// XWayland's clipboard bridge hands a copy made in a native Wayland app to Kivro, an X11 client.
TEST(KivroInWayland, ACopyInANativeWaylandAppReachesTheClipboardHistory) {
    test::SeatInput keyboard;
    ASSERT_TRUE(keyboard.ok());
    test::RunningKivro kivro;
    ASSERT_TRUE(kivro.waitFor("launch:done")) << kivro.stderrText().toStdString();

    const QByteArray text = "copied in a native Wayland window";
    QProcess app;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "wayland");
    app.setProcessEnvironment(env);
    app.start(CLIP_OFFER_PROGRAM, {"--window", "text/plain=" + QString::fromUtf8(text)});
    ASSERT_TRUE(app.waitForStarted());
    // The window copies at its first key; until it is shown and in front, keys go nowhere.
    QByteArray said;
    for (int i = 0; i < 240 && !said.contains("ready"); ++i) {
        keyboard.tap(0x61);
        app.waitForReadyRead(250);
        said += app.readAllStandardOutput();
    }
    ASSERT_TRUE(said.contains("ready")) << app.readAllStandardError().toStdString();

    EXPECT_TRUE(QTest::qWaitFor([&] { return recorded().contains(text.toStdString()); }, 60000))
        << recorded().size() << " items";
    app.kill();
    app.waitForFinished(3000);
    EXPECT_TRUE(kivro.stop()) << kivro.stderrText().toStdString();
}

// Copies by X11 programs through XWayland, a tenth of a second apart: each is followed as XWayland
// announces it.
TEST(KivroInWayland, CopiesATenthOfASecondApartAreAllRecorded) {
    test::RunningKivro kivro;
    ASSERT_TRUE(kivro.waitFor("launch:done")) << kivro.stderrText().toStdString();
    const std::vector<std::string> copied = test::copyTenthsApart(20, [](const QByteArray& text) {
        QProcess xclip;
        xclip.start("xclip", {"-selection", "clipboard", "-i"});
        xclip.waitForStarted();
        xclip.write(text);
        xclip.closeWriteChannel();
        xclip.waitForFinished(10000);
    });
    const std::vector<std::string> missing = test::missingFromHistory(copied);
    EXPECT_TRUE(missing.empty()) << missing.size() << " of 20 missing, the first " << missing.front();
    EXPECT_TRUE(kivro.stop()) << kivro.stderrText().toStdString();
}
