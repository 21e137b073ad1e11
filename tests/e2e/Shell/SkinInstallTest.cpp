// A skin file opened from the file manager reaches the running Kivro as a second launch.
#include "RunningKivro.h"
#include "TestEnv.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

using namespace kivro;
using test::RunningKivro;
namespace fs = std::filesystem;

namespace {

fs::path skinFolder() {
    return test::testHome() / ".local/share/Kivro/Skins";
}

QJsonObject settingsFile() {
    QFile file(QString::fromStdString((test::testHome() / ".config/Kivro/settings.json").string()));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

QString run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(5000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The dialog windows the process shows under `title`.
int dialogsOf(qint64 pid, const QString& title) {
    int count = 0;
    const QStringList windows =
        run("xdotool", {"search", "--pid", QString::number(pid), "--name", "^" + title + "$"})
            .split('\n', Qt::SkipEmptyParts);
    for (const QString& window : windows)
        count += run("xprop", {"-id", window, "_NET_WM_WINDOW_TYPE"}).contains("_NET_WM_WINDOW_TYPE_DIALOG");
    return count;
}

// Opens `file` as a file manager does, with a second launch; true when that launch forwarded it.
bool openWithKivro(const fs::path& file) {
    RunningKivro second({QString::fromStdString(file.string())});
    return second.process().waitForFinished(15000) && second.process().exitCode() == 0;
}

} // namespace

TEST(KivroSkins, ASkinOpenedWithASecondLaunchIsInstalledAndWorn) {
    RunningKivro first({"--no-onboarding"});
    ASSERT_TRUE(first.waitFor("launch:done")) << first.stderrText().toStdString();
    const fs::path incoming = test::makeTempDir("Downloads") / "midnight.tukskin";
    fs::copy_file(test::sourceDir() / "tests/fixtures/skins/midnight.tukskin", incoming);

    ASSERT_TRUE(openWithKivro(incoming));
    ASSERT_TRUE(first.waitFor("as midnight-custom")) << first.stderrText().toStdString();
    EXPECT_TRUE(fs::exists(skinFolder() / "midnight-custom.tukskin"));
    EXPECT_EQ(settingsFile().value("petSkin").toString(), "midnight-custom");
    EXPECT_EQ(dialogsOf(first.pid(), "Kivro"), 0);
    EXPECT_TRUE(first.stop());
}

TEST(KivroSkins, ABrokenSkinPutsUpTheAlertAndWritesNothing) {
    RunningKivro first({"--no-onboarding"});
    ASSERT_TRUE(first.waitFor("launch:done")) << first.stderrText().toStdString();
    const fs::path incoming = test::makeTempDir("Downloads") / "bad-colour.tukskin";
    fs::copy_file(test::sourceDir() / "tests/fixtures/skins/bad-colour.tukskin", incoming);

    ASSERT_TRUE(openWithKivro(incoming));
    ASSERT_TRUE(first.waitFor("cannot install")) << first.stderrText().toStdString();
    bool shown = false;
    for (int i = 0; i < 100 && !shown; ++i) {
        shown = dialogsOf(first.pid(), "Kivro") == 1;
        if (!shown)
            QTest::qWait(100);
    }
    EXPECT_TRUE(shown) << "the alert is on screen";
    EXPECT_TRUE(first.stderrText().contains("bodyTop and bodyBottom must be #RRGGBB colours."));
    EXPECT_TRUE(!fs::exists(skinFolder()) || fs::is_empty(skinFolder()));
    EXPECT_FALSE(settingsFile().contains("petSkin"));
    // The app still shuts down cleanly with the alert open.
    EXPECT_TRUE(first.stop());
}
