// `cmake --install` into a prefix of the test's own, and what it installed run from there: the
// programs beside each other in bin, the app finding its library and modules in lib/kivro.
#include "KivroCore/Support/Version.h"

#include "TestEnv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <string>

using namespace kivro;
namespace fs = std::filesystem;

namespace {

struct Ran {
    int code = -1;
    QString out;
    QString err;
};

Ran run(const QString& program, const QStringList& arguments, int ms = 120000) {
    QProcess process;
    process.start(program, arguments);
    Ran result;
    if (!process.waitForFinished(ms)) {
        process.kill();
        process.waitForFinished();
        result.err = QStringLiteral("did not finish: ") + process.errorString();
        return result;
    }
    result.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

// The program's own child processes, by the program file each runs.
QStringList childPrograms(qint64 pid) {
    QStringList out;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QString line = QString::fromUtf8(stat.readAll());
        // The parent's id is the second field after the program name, which ends with ") ".
        const QStringList fields = line.mid(line.lastIndexOf(u')') + 2).split(u' ');
        if (fields.size() > 1 && fields[1].toLongLong() == pid)
            out << QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(entry));
    }
    return out;
}

class InstalledKivro : public ::testing::Test {
protected:
    void SetUp() override {
        prefix = QString::fromStdString((test::makeTempDir("prefix")).string());
        const Ran install =
            run(KIVRO_CMAKE_COMMAND, {"--install", KIVRO_BUILD_DIR, "--prefix", prefix}, 600000);
        ASSERT_EQ(install.code, 0) << install.out.toStdString() << install.err.toStdString();
    }
    QString bin(const QString& name) const { return prefix + "/bin/" + name; }

    QString prefix;
};

TEST_F(InstalledKivro, HoldsEveryProgramTheAppRunsAndEachRunsFromThere) {
    const std::string version = kVersion[0] ? kVersion : "dev";
    const Ran app = run(bin("Kivro"), {"--version"});
    EXPECT_EQ(app.code, 0) << app.err.toStdString();
    EXPECT_EQ(app.out.toStdString(), "Kivro " + std::string(kVersion) + "\n");
    const Ran mcp = run(bin("kivro-mcp"), {"--version"});
    EXPECT_EQ(mcp.code, 0) << mcp.err.toStdString();
    EXPECT_EQ(mcp.out.toStdString(), "kivro-mcp " + version + "\n");
    // Without a command it says how it is used.
    const Ran adapter = run(bin("kivro-nowplaying"), {});
    EXPECT_EQ(adapter.code, 2) << adapter.err.toStdString();
    EXPECT_TRUE(adapter.err.startsWith("usage: kivro-nowplaying stream")) << adapter.err.toStdString();
    for (const char* module : {"kivro-app.so", "kivro-sound.so", "kivro-media.so"})
        EXPECT_TRUE(QFile::exists(prefix + "/lib/kivro/" + module)) << module;
}

TEST_F(InstalledKivro, TheInstalledAppRunsItsOwnHelpers) {
    // An AI app connected earlier: the app brings the launcher it runs up to date at start.
    const fs::path launcher = test::testHome() / ".local/share/Kivro/bin/kivro-mcp";
    test::writeFile(launcher, "#!/bin/sh\nexit 1\n");

    QProcess kivro;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_LOGGING_RULES", "com.nelu.kivro.*=true;com.nelu.kivro.wakeups.debug=false");
    kivro.setProcessEnvironment(env);
    kivro.start(bin("Kivro"), {"--no-onboarding"});
    ASSERT_TRUE(kivro.waitForStarted(30000));
    QByteArray log;
    const auto logged = [&](const QString& text) {
        log += kivro.readAllStandardError();
        return QString::fromUtf8(log).contains(text) || kivro.state() == QProcess::NotRunning;
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return logged("launch:done"); }, 120000)) << log.toStdString();

    // The now-playing adapter is the installed one, started beside the app.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return childPrograms(kivro.processId()).contains(bin("kivro-nowplaying")); }, 60000))
        << childPrograms(kivro.processId()).join(' ').toStdString();
    // The launcher AI apps run starts the installed kivro-mcp.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return test::readFile(launcher).find(bin("kivro-mcp").toStdString()) != std::string::npos; },
        60000))
        << test::readFile(launcher);
    const Ran viaLauncher = run(QString::fromStdString(launcher.string()), {"--version"});
    EXPECT_EQ(viaLauncher.code, 0) << viaLauncher.err.toStdString();
    EXPECT_TRUE(viaLauncher.out.startsWith("kivro-mcp ")) << viaLauncher.out.toStdString();

    if (kivro.state() != QProcess::NotRunning) {
        ::kill(static_cast<pid_t>(kivro.processId()), SIGTERM);
        if (!kivro.waitForFinished(60000)) {
            kivro.kill();
            kivro.waitForFinished();
        }
    }
    log += kivro.readAllStandardError();
    EXPECT_EQ(kivro.exitCode(), 0) << log.toStdString();
    EXPECT_FALSE(QString::fromUtf8(log).contains("not loaded")) << "every module it asked for was there";
}

} // namespace
