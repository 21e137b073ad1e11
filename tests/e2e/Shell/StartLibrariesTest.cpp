// What the program and the app it loads map before they run: the heavy libraries of file actions,
// clips, dictation, the sound server, the accessibility bus and the desktop calendar stay in their
// modules beside it until a feature needs them; the program alone, which answers --version, maps
// no widgets either.
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

// The libraries the dynamic loader maps for `file`, a program or a library.
QString librariesOf(const QString& file) {
    QProcess loader;
    loader.start(QStringLiteral("ldd"), {file});
    if (!loader.waitForFinished(30'000))
        return {};
    return QString::fromLocal8Bit(loader.readAllStandardOutput());
}

TEST(StartLibraries, TheProgramLinksNoFeatureModulesLibraryAndTheModulesLieBesideIt) {
    const QDir modules(
        QFileInfo(QStringLiteral(KIVRO_APP_BINARY)).dir().absoluteFilePath(QStringLiteral("../lib/kivro")));
    const QString program = librariesOf(QStringLiteral(KIVRO_APP_BINARY));
    ASSERT_TRUE(program.contains(QLatin1String("libQt6Core"))) << program.toStdString();
    EXPECT_FALSE(program.contains(QLatin1String("libQt6Widgets"))) << program.toStdString();
    const QString app = librariesOf(modules.absoluteFilePath(QStringLiteral("kivro-app.so")));
    ASSERT_TRUE(app.contains(QLatin1String("libQt6Widgets"))) << app.toStdString();
    for (const char* heavy :
         {"poppler", "tesseract", "opencv", "libheif", "libavcodec", "libavformat", "libgif", "pocketsphinx",
          "libecal", "libqpdf", "libpulse", "libcanberra", "libatspi", "libzip"}) {
        EXPECT_FALSE(program.contains(QLatin1String(heavy))) << heavy;
        EXPECT_FALSE(app.contains(QLatin1String(heavy))) << heavy;
    }

    for (const char* module : {"kivro-media.so", "kivro-clip.so", "kivro-speech.so", "kivro-calendar.so",
                               "kivro-sound.so", "kivro-accessibility.so"})
        EXPECT_TRUE(modules.exists(QLatin1String(module))) << module;
}

} // namespace
