// App icons through the desktop entries in the test's own XDG folders, with the icon theme as the
// display's platform sets it up.
#include "Kivro/Platform/DesktopEntries.h"

#include "TestEnv.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

#include <filesystem>

using namespace kivro;

namespace {

std::filesystem::path dataHome() {
    return qgetenv("XDG_DATA_HOME").toStdString();
}

void writePng(const std::filesystem::path& path, Qt::GlobalColor colour) {
    std::filesystem::create_directories(path.parent_path());
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(QString::fromStdString(path.string()), "PNG"));
}

QColor centre(const QIcon& icon) {
    return icon.pixmap(16, 16).toImage().pixelColor(8, 8);
}

} // namespace

TEST(DesktopEntries, TheEntrysIconAsAFileOrAThemedNameForTheIdOrItsLinuxIds) {
    const auto apps = dataHome() / "applications";
    const auto icons = dataHome() / "icons";
    const auto own = test::makeTempDir("own-icons");
    writePng(own / "notes.png", Qt::red);
    writePng(icons / "hicolor/16x16/apps/kivro-test-slack.png", Qt::blue);
    test::writeFile(own / "broken.png", "not an image");
    test::writeFile(apps / "org.example.Notes.desktop",
                    "[Desktop Entry]\nName=Notes\nIcon=" + (own / "notes.png").string() + "\n");
    // Slack as Kivro knows it (its bundle identifier) is installed under one of its Linux ids.
    test::writeFile(apps / "slack.desktop", "[Desktop Entry]\nName=Slack\nIcon=kivro-test-slack.png\n");
    test::writeFile(apps / "org.example.Plain.desktop", "[Desktop Entry]\nName=Plain\n");
    test::writeFile(apps / "org.example.Gone.desktop",
                    "[Desktop Entry]\nIcon=" + (own / "missing.png").string() + "\n");
    test::writeFile(apps / "org.example.Broken.desktop",
                    "[Desktop Entry]\nIcon=" + (own / "broken.png").string() + "\n");
    test::writeFile(apps / "org.example.Nameless.desktop", "[Desktop Entry]\nIcon=kivro-test-no-such-icon\n");

    const QStringList searchPaths = QIcon::themeSearchPaths();
    QIcon::setThemeSearchPaths(QStringList{QString::fromStdString(icons.string())} + searchPaths);
    if (QIcon::themeName().isEmpty())
        GTEST_SKIP() << "the display's platform names no icon theme";

    EXPECT_EQ(DesktopEntries::file("org.example.Notes"),
              QString::fromStdString((apps / "org.example.Notes.desktop").string()));
    EXPECT_EQ(centre(DesktopEntries::icon("org.example.Notes")), QColor(Qt::red));
    EXPECT_EQ(DesktopEntries::file("com.tinyspeck.slackmacgap"),
              QString::fromStdString((apps / "slack.desktop").string()));
    EXPECT_EQ(centre(DesktopEntries::icon("com.tinyspeck.slackmacgap")), QColor(Qt::blue))
        << "a themed name, given with its file's extension";
    for (const char* none : {"org.example.Plain", "org.example.Gone", "org.example.Broken",
                             "org.example.Nameless", "org.example.NotInstalled", "../applications/slack", ""})
        EXPECT_TRUE(DesktopEntries::icon(none).isNull()) << none;
    QIcon::setThemeSearchPaths(searchPaths);
}
