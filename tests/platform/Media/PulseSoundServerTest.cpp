#include "Kivro/Platform/linux/SoundModule/PulseSoundServer.h"
#include "Kivro/Base/HUDModel.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Media/AudioDevices.h"
#include "Kivro/Media/AudioOutput.h"
#include "Kivro/Media/QuickTools.h"
#include "Kivro/Media/SystemHUD.h"
#include "Kivro/Platform/fake/FakeClock.h"
#include "TestEnv.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace kivro;

namespace {
// A sound server of the test's own, with one null sink and one null source as the defaults.
class PrivateSoundServer final {
public:
    PrivateSoundServer() : m_dir(QString::fromStdString(test::makeTempDir("pulse").string())) {
        ::chmod(QFile::encodeName(m_dir).constData(), 0700);
        start();
    }
    ~PrivateSoundServer() { stop(); }

    void start() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PULSE_RUNTIME_PATH", m_dir);
        env.insert("PULSE_STATE_PATH", m_dir + "/state");
        // The session's sound server (and a parallel test's) would hold the bus names: this one
        // reaches no session bus at all, not even one found through the display.
        env.insert("DBUS_SESSION_BUS_ADDRESS", "disabled:");
        env.remove("DISPLAY");
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QFile::remove(m_dir + "/native");
        m_process.start("pulseaudio",
                        {"-n", "--daemonize=no", "--system=false", "--exit-idle-time=-1",
                         "--use-pid-file=false", "--log-target=stderr", "--log-level=error", "-L",
                         "module-native-protocol-unix socket=" + m_dir + "/native auth-anonymous=1", "-L",
                         "module-null-sink sink_name=kivro_speakers", "-L",
                         "module-null-source source_name=kivro_mic"});
        for (int i = 0; i < 100 && !QFileInfo::exists(m_dir + "/native"); ++i)
            QTest::qWait(50);
        m_ready = pactl({"set-default-sink", "kivro_speakers"}).has_value() &&
                  pactl({"set-default-source", "kivro_mic"}).has_value();
    }
    void stop() {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
    bool ready() const { return m_ready; }
    std::string address() const { return "unix:" + (m_dir + "/native").toStdString(); }

    std::optional<QString> pactl(const QStringList& args) const {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PULSE_SERVER", QString::fromStdString(address()));
        p.setProcessEnvironment(env);
        p.start("pactl", args);
        if (!p.waitForFinished(5000) || p.exitCode() != 0)
            return std::nullopt;
        return QString::fromUtf8(p.readAllStandardOutput());
    }

private:
    QString m_dir;
    QProcess m_process;
    bool m_ready = false;
};

class PulseSoundServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (QStandardPaths::findExecutable("pulseaudio").isEmpty())
            GTEST_SKIP() << "no pulseaudio";
        ASSERT_TRUE(server.ready());
        Platform::setClock(std::make_unique<FakeClock>());
        Platform::setSoundServer(std::make_unique<PulseSoundServer>(server.address()));
    }
    void TearDown() override { Platform::setSoundServer(nullptr); }
    QString sinkVolume() { return server.pactl({"get-sink-volume", "kivro_speakers"}).value_or("?"); }

    PrivateSoundServer server;
    Settings settings{test::testHome() / "settings.json"};
    HUDModel hud;
};
} // namespace

TEST_F(PulseSoundServerTest, VolumeKeysStepTheDefaultSink) {
    ASSERT_TRUE(server.pactl({"set-sink-volume", "kivro_speakers", "32768"}));
    QTRY_COMPARE_WITH_TIMEOUT(AudioOutput::volume(*AudioOutput::defaultDevice()).value_or(-1), 0.5, 3000);
    ASSERT_TRUE(SystemHUD::volumeKey(hud, 0, false));
    EXPECT_TRUE(sinkVolume().contains("36864")) << sinkVolume().toStdString(); // 0.5625 of the norm
    EXPECT_EQ(hud.current()->symbol, "speaker.wave.2.fill");
    ASSERT_TRUE(SystemHUD::volumeKey(hud, 1, true));
    EXPECT_TRUE(sinkVolume().contains("35840")) << sinkVolume().toStdString(); // one fine step down

    ASSERT_TRUE(SystemHUD::volumeKey(hud, 7, false));
    EXPECT_EQ(server.pactl({"get-sink-mute", "kivro_speakers"}).value_or("").trimmed(), "Mute: yes");
    EXPECT_EQ(hud.current()->symbol, "speaker.slash.fill");

    // A change made outside is seen by the next reads.
    ASSERT_TRUE(server.pactl({"set-sink-mute", "kivro_speakers", "0"}));
    QTRY_VERIFY_WITH_TIMEOUT(!AudioOutput::isMuted(*AudioOutput::defaultDevice()), 3000);
    const auto outputs = AudioDevices::outputs();
    ASSERT_EQ(outputs.size(), 1u);
    EXPECT_EQ(outputs[0].id, *AudioOutput::defaultDevice());
    EXPECT_NE(outputs[0].id, 0u);
}

TEST_F(PulseSoundServerTest, TheMicrophoneToolMutesTheDefaultSource) {
    QuickTools tools(settings, hud);
    EXPECT_FALSE(tools.micMuted());
    tools.toggleMic();
    EXPECT_EQ(server.pactl({"get-source-mute", "kivro_mic"}).value_or("").trimmed(), "Mute: yes");
    EXPECT_TRUE(tools.micMuted());
    EXPECT_EQ(hud.current()->label, "Muted");
    tools.toggleMic();
    EXPECT_EQ(server.pactl({"get-source-mute", "kivro_mic"}).value_or("").trimmed(), "Mute: no");
    EXPECT_FALSE(tools.micMuted());
}

TEST_F(PulseSoundServerTest, AServerThatGoesAwayIsNotAvailableUntilItComesBack) {
    ASSERT_TRUE(SystemHUD::volumeKey(hud, 0, false));
    server.stop();
    QTRY_VERIFY_WITH_TIMEOUT(!SystemHUD::volumeKey(hud, 0, false), 3000);
    EXPECT_TRUE(AudioDevices::outputs().empty());
    EXPECT_FALSE(AudioDevices::micMuted());
    AudioDevices::setMicMuted(settings, true); // nothing to do, nothing breaks

    server.start();
    ASSERT_TRUE(server.ready());
    QTRY_VERIFY_WITH_TIMEOUT(SystemHUD::volumeKey(hud, 0, false), 5000);
}
