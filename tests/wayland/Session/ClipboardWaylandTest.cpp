#include "KivroCore/Support/Paths.h"

#include "RunningKivro.h"
#include "SeatInput.h"
#include "TestEnv.h"

#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

using namespace kivro;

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

    const std::filesystem::path history = paths::productFolder() / "Clipboard" / "history.json";
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return std::filesystem::exists(history) &&
                   test::readFile(history).find(text.toStdString()) != std::string::npos;
        },
        60000))
        << (std::filesystem::exists(history) ? test::readFile(history) : "no history");
    app.kill();
    app.waitForFinished(3000);
    EXPECT_TRUE(kivro.stop()) << kivro.stderrText().toStdString();
}
