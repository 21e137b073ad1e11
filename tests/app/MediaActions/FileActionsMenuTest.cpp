#include "Kivro/Shelf/FileActionsMenu.h"

#include "ShelfRig.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace kivro;

namespace {

ShelfItem item(const std::string& name) {
    return ShelfItem{"ID-" + name, "file:///home/u/" + name, {}};
}

// Every entry's title, a submenu as "Title: a, b".
QStringList titles(FileActions& actions, const std::vector<std::string>& names) {
    QList<ShelfItem> items;
    for (const std::string& name : names)
        items << item(name);
    QStringList result;
    for (const auto& entry : FileActionsMenu(actions, items).entries()) {
        QString line = entry.title;
        if (!entry.submenu.empty()) {
            QStringList inner;
            for (const auto& sub : entry.submenu)
                inner << sub.title;
            line += ": " + inner.join(", ");
        }
        result << line;
    }
    return result;
}

} // namespace

TEST(FileActionsMenuTest, EntriesFollowTheKindOfEveryFile) {
    const QStringList image = {"Convert Image: PNG, JPEG, HEIC, PDF", "Compress Image", "Remove Background",
                               "Copy Text (OCR)"};
    const struct {
        std::vector<std::string> files;
        QStringList expected;
    } cases[] = {
        {{"photo.jpeg"}, image + QStringList{"Compress to ZIP", "Rename…"}},
        {{"report.pdf"}, {"Compress PDF", "Copy Text (OCR)", "Compress to ZIP", "Rename…"}},
        {{"trip.mov"}, {"Compress Video: 1080p (HEVC), 720p", "Compress to ZIP", "Rename…"}},
        {{"Photos"}, {"Compress to ZIP", "Rename…"}},
        {{"notes.txt"}, {"Compress to ZIP", "Rename…"}},
        {{"a.png", "b.heic"}, image + QStringList{"Compress to ZIP"}},
        {{"a.png", "b.pdf"}, {"Compress to ZIP"}},
        {{"scan.png.pdf"}, {"Compress PDF", "Copy Text (OCR)", "Compress to ZIP", "Rename…"}},
    };
    test::ShelfRig rig;
    for (const auto& c : cases)
        EXPECT_EQ(titles(rig.actions, c.files), c.expected) << c.files.front();
}
