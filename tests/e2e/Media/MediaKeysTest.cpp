// The volume keys with "hudReplace" on, in the real app on the test display, against a sound
// server of the test's own.
#include "MediaPlayers.h"

#include "RunningKivro.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTest>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <sys/stat.h>

using namespace kivro;
using namespace kivro::test;

namespace {

class PrivateSoundServer final {
public:
    PrivateSoundServer() : m_dir(QString::fromStdString(makeTempDir("pulse").string())) {
        ::chmod(QFile::encodeName(m_dir).constData(), 0700);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PULSE_RUNTIME_PATH", m_dir);
        env.insert("PULSE_STATE_PATH", m_dir + "/state");
        env.remove("DBUS_SESSION_BUS_ADDRESS");
        m_process.setProcessEnvironment(env);
        m_process.start("pulseaudio",
                        {"-n", "--daemonize=no", "--system=false", "--exit-idle-time=-1",
                         "--use-pid-file=false", "--log-target=stderr", "--log-level=error", "-L",
                         "module-native-protocol-unix socket=" + m_dir + "/native auth-anonymous=1", "-L",
                         "module-null-sink sink_name=kivro_keys"});
        for (int i = 0; i < 100 && !QFileInfo::exists(m_dir + "/native"); ++i)
            QTest::qWait(50);
        m_ready =
            pactl({"set-default-sink", "kivro_keys"}) && pactl({"set-sink-volume", "kivro_keys", "50%"});
    }
    ~PrivateSoundServer() {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
    bool ready() const { return m_ready; }
    QString address() const { return "unix:" + m_dir + "/native"; }
    std::optional<QString> pactl(const QStringList& args) const {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PULSE_SERVER", address());
        p.setProcessEnvironment(env);
        p.start("pactl", args);
        if (!p.waitForFinished(5000) || p.exitCode() != 0)
            return std::nullopt;
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    QString volume() const { return pactl({"get-sink-volume", "kivro_keys"}).value_or(QString()); }
    QString mute() const { return pactl({"get-sink-mute", "kivro_keys"}).value_or(QString()).trimmed(); }

private:
    QString m_dir;
    QProcess m_process;
    bool m_ready = false;
};

void xdotoolKey(const QString& chord) {
    QProcess::execute("xdotool", {"key", chord});
}

// Another X client that holds a key before Kivro starts.
class OtherGrab final {
public:
    explicit OtherGrab(xcb_keysym_t keysym) {
        m_connection = xcb_connect(nullptr, nullptr);
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(m_connection);
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keysym);
        if (codes && codes[0]) {
            for (int mods :
                 {0, int(XCB_MOD_MASK_LOCK), int(XCB_MOD_MASK_2), int(XCB_MOD_MASK_2 | XCB_MOD_MASK_LOCK)})
                xcb_grab_key(m_connection, 1, screen->root, static_cast<std::uint16_t>(mods), codes[0],
                             XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        }
        std::free(codes);
        xcb_key_symbols_free(symbols);
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }
    ~OtherGrab() { xcb_disconnect(m_connection); }

private:
    xcb_connection_t* m_connection = nullptr;
};

class MediaKeys : public ::testing::Test {
protected:
    void SetUp() override {
        if (QStandardPaths::findExecutable("pulseaudio").isEmpty())
            GTEST_SKIP() << "no pulseaudio";
        ASSERT_TRUE(sound.ready());
        std::filesystem::create_directories(settingsFile().parent_path());
        writeFile(settingsFile(), R"({"hudReplace": true, "onboarded": true})");
    }
    static std::filesystem::path settingsFile() {
        return std::filesystem::path(qgetenv("XDG_CONFIG_HOME").toStdString()) / "Kivro" / "settings.json";
    }
    QProcessEnvironment environment() const {
        QProcessEnvironment env = RunningKivro::environment();
        env.insert("PULSE_SERVER", sound.address());
        return env;
    }

    PrivateSoundServer sound;
};

TEST_F(MediaKeys, VolumeKeysStepTheDefaultOutput) {
    RunningKivro kivro({"--no-onboarding"}, environment());
    ASSERT_TRUE(kivro.waitFor("launch:done"));
    ASSERT_TRUE(sound.volume().contains("50%"));
    xdotoolKey("XF86AudioRaiseVolume");
    EXPECT_TRUE(waitUntil([&] { return sound.volume().contains("56%"); }, 5000))
        << sound.volume().toStdString();
    xdotoolKey("shift+alt+XF86AudioRaiseVolume");
    EXPECT_TRUE(waitUntil([&] { return sound.volume().contains("58%"); }, 5000))
        << sound.volume().toStdString();
    xdotoolKey("XF86AudioMute");
    EXPECT_TRUE(waitUntil([&] { return sound.mute() == "Mute: yes"; }, 5000)) << sound.mute().toStdString();
}

TEST_F(MediaKeys, AKeyAnotherProgramHoldsStaysWithIt) {
    OtherGrab other(0x1008FF11); // XF86AudioLowerVolume
    RunningKivro kivro({"--no-onboarding"}, environment());
    ASSERT_TRUE(kivro.waitFor("launch:done"));
    xdotoolKey("XF86AudioLowerVolume");
    QTest::qWait(800);
    EXPECT_TRUE(sound.volume().contains("50%")) << sound.volume().toStdString();
    xdotoolKey("XF86AudioRaiseVolume");
    EXPECT_TRUE(waitUntil([&] { return sound.volume().contains("56%"); }, 5000))
        << sound.volume().toStdString();
}

TEST_F(MediaKeys, OffByDefault) {
    writeFile(settingsFile(), R"({"onboarded": true})");
    RunningKivro kivro({"--no-onboarding"}, environment());
    ASSERT_TRUE(kivro.waitFor("launch:done"));
    xdotoolKey("XF86AudioRaiseVolume");
    QTest::qWait(800);
    EXPECT_TRUE(sound.volume().contains("50%")) << sound.volume().toStdString();
}

} // namespace
