#include "KivroCore/Support/Paths.h"

#include "RunningKivro.h"
#include "TestEnv.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

using namespace kivro;

namespace {
// A keyboard on the Wayland seat, through mutter's remote desktop service: what it types goes to
// the native window in front, as a user's keys do.
class SeatKeyboard {
public:
    SeatKeyboard() {
        const QDBusReply<QDBusObjectPath> session =
            QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
                kService, "/org/gnome/Mutter/RemoteDesktop", kService, "CreateSession"));
        if (!session.isValid())
            return;
        m_path = session.value().path();
        m_ok = call("Start", {}).type() == QDBusMessage::ReplyMessage;
    }
    ~SeatKeyboard() {
        if (m_ok)
            call("Stop", {});
    }
    bool ok() const { return m_ok; }
    void tap(uint keysym) {
        call("NotifyKeyboardKeysym", {keysym, true});
        call("NotifyKeyboardKeysym", {keysym, false});
    }

private:
    static constexpr const char* kService = "org.gnome.Mutter.RemoteDesktop";
    QDBusMessage call(const QString& method, const QVariantList& arguments) {
        QDBusMessage message = QDBusMessage::createMethodCall(
            kService, m_path, "org.gnome.Mutter.RemoteDesktop.Session", method);
        message.setArguments(arguments);
        return QDBusConnection::sessionBus().call(message);
    }
    QString m_path;
    bool m_ok = false;
};
} // namespace

// XWayland's clipboard bridge hands a copy made in a native Wayland app to Kivro, an X11 client.
TEST(KivroInWayland, ACopyInANativeWaylandAppReachesTheClipboardHistory) {
    SeatKeyboard keyboard;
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
    for (int i = 0; i < 40 && !said.contains("ready"); ++i) {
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
        10000))
        << (std::filesystem::exists(history) ? test::readFile(history) : "no history");
    app.kill();
    app.waitForFinished(3000);
    EXPECT_TRUE(kivro.stop()) << kivro.stderrText().toStdString();
}
