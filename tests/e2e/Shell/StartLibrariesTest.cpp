// What the program loads before it runs: the heavy libraries of file actions, clips, dictation, the
// sound server, the accessibility bus and the desktop calendar stay in their modules beside it until
// a feature needs them.
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

namespace {

TEST(StartLibraries, TheProgramLinksNoFeatureModulesLibraryAndTheModulesLieBesideIt) {
    QProcess loader;
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_TRACE_LOADED_OBJECTS"), QStringLiteral("1"));
    loader.setProcessEnvironment(environment);
    loader.start(QStringLiteral(KIVRO_APP_BINARY), {});
    ASSERT_TRUE(loader.waitForFinished(30'000));
    const QString libraries = QString::fromLocal8Bit(loader.readAllStandardOutput());
    ASSERT_TRUE(libraries.contains(QLatin1String("libQt6Widgets"))) << libraries.toStdString();
    for (const char* heavy :
         {"poppler", "tesseract", "opencv", "libheif", "libavcodec", "libavformat", "libgif", "pocketsphinx",
          "libecal", "libqpdf", "libpulse", "libcanberra", "libatspi", "libzip"})
        EXPECT_FALSE(libraries.contains(QLatin1String(heavy))) << heavy;

    const QDir modules(
        QFileInfo(QStringLiteral(KIVRO_APP_BINARY)).dir().absoluteFilePath(QStringLiteral("../lib/kivro")));
    for (const char* module : {"kivro-media.so", "kivro-clip.so", "kivro-speech.so", "kivro-calendar.so",
                               "kivro-sound.so", "kivro-accessibility.so"})
        EXPECT_TRUE(modules.exists(QLatin1String(module))) << module;
}

} // namespace
