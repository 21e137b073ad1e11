#include "TestEnv.h"

#include <QElapsedTimer>
#include <QProcess>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <ostream>

using namespace kivro;

namespace {
// The program under the test's private home, on the session's display, with the shell's step log on.
class RunningKivro {
public:
    explicit RunningKivro(const QStringList& arguments, const QString& workingDirectory = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_LOGGING_RULES", "com.nelu.kivro.*=true");
        m_process.setProcessEnvironment(env);
        if (!workingDirectory.isEmpty())
            m_process.setWorkingDirectory(workingDirectory);
        m_process.start(KIVRO_APP_BINARY, arguments);
    }
    ~RunningKivro() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // Waits until stderr holds `text`; false after `ms`.
    bool waitFor(const QString& text, int ms = 15000) {
        QElapsedTimer timer;
        timer.start();
        while (!stderrText().contains(text)) {
            if (timer.elapsed() > ms || m_process.state() == QProcess::NotRunning)
                return stderrText().contains(text);
            m_process.waitForReadyRead(100);
        }
        return true;
    }
    QString stderrText() {
        m_stderr += m_process.readAllStandardError();
        return QString::fromUtf8(m_stderr);
    }
    QProcess& process() { return m_process; }

    void signal(int number) { ::kill(static_cast<pid_t>(m_process.processId()), number); }

private:
    QProcess m_process;
    QByteArray m_stderr;
};

struct LaunchCase {
    const char* name;
    std::function<void()> prepare;
    // A line the app must print once, or empty.
    const char* says;
};
void PrintTo(const LaunchCase& c, std::ostream* out) {
    *out << c.name;
}

class KivroLaunch : public ::testing::TestWithParam<LaunchCase> {};

const LaunchCase kLaunchCases[] = {
    {"plain", [] {}, ""},
    {"corruptSettings",
     [] { test::writeFile(test::testHome() / ".config/Kivro/settings.json", "{\"notchEnabled\": tru"); },
     "could not be read"},
    {"productFolderBlocked",
     [] { test::writeFile(test::testHome() / ".local/share/Kivro", "a file where the folder belongs"); },
     "nothing will be saved there"},
};
} // namespace

TEST_P(KivroLaunch, StartsAndOnSigtermShutsDownOnceWithStatusZero) {
    GetParam().prepare();
    RunningKivro kivro({"--no-onboarding"});
    ASSERT_TRUE(kivro.waitFor("launch:done")) << kivro.stderrText().toStdString();
    // The rig has no tray host: the app says so once and keeps running.
    EXPECT_EQ(kivro.stderrText().count("no system tray"), 1);
    if (*GetParam().says) {
        EXPECT_EQ(kivro.stderrText().count(GetParam().says), 1) << kivro.stderrText().toStdString();
    }
    EXPECT_EQ(kivro.process().state(), QProcess::Running);

    kivro.signal(SIGTERM);
    ASSERT_TRUE(kivro.process().waitForFinished(10000));
    const QString err = kivro.stderrText();
    EXPECT_EQ(kivro.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(kivro.process().exitCode(), 0) << err.toStdString();
    EXPECT_EQ(err.count("shutdown:begin"), 1) << err.toStdString();
    EXPECT_EQ(err.count("shutdown:end"), 1);
    EXPECT_LT(err.indexOf("launch:done"), err.indexOf("shutdown:begin"));
}

INSTANTIATE_TEST_SUITE_P(Kivro, KivroLaunch, ::testing::ValuesIn(kLaunchCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Kivro, ASecondLaunchForwardsItsSkinFileAndExitsZero) {
    RunningKivro first({"--no-onboarding"});
    ASSERT_TRUE(first.waitFor("launch:done")) << first.stderrText().toStdString();

    const auto dir = test::makeTempDir("skins");
    test::writeFile(dir / "Fern.TUKSKIN", "{}");
    RunningKivro second({"Fern.TUKSKIN"}, QString::fromStdString(dir.string()));
    ASSERT_TRUE(second.process().waitForFinished(15000));
    EXPECT_EQ(second.process().exitCode(), 0) << second.stderrText().toStdString();
    EXPECT_FALSE(second.stderrText().contains("launch:"));

    EXPECT_TRUE(first.waitFor(QString::fromStdString((dir / "Fern.TUKSKIN").string())))
        << first.stderrText().toStdString();
    first.signal(SIGINT);
    ASSERT_TRUE(first.process().waitForFinished(10000));
    EXPECT_EQ(first.process().exitCode(), 0);
}
