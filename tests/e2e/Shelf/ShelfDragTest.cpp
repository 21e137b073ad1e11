// Files dragged from another program onto the notch land on the shelf, with the pointer moved by
// XTest (xdotool) as a user's hand would.
#include "KivroCore/Shelf/Shelf.h"
#include "KivroCore/Support/Paths.h"
#include "KivroCore/Support/SettingsStore.h"

#include "RunningKivro.h"
#include "TestEnv.h"

#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

using namespace kivro;
namespace fs = std::filesystem;

namespace {

void xdotool(const QStringList& arguments) {
    QProcess::execute("xdotool", arguments);
}

// The pointer goes down at `from`, travels to `to` in small steps and is let go there.
void dragPointer(QPoint from, QPoint to) {
    xdotool({"mousemove", QString::number(from.x()), QString::number(from.y())});
    QTest::qWait(200);
    xdotool({"mousedown", "1"});
    for (int i = 1; i <= 30; ++i) {
        const QPoint at = from + (to - from) * i / 30;
        xdotool({"mousemove", QString::number(at.x()), QString::number(at.y())});
        QTest::qWait(40);
    }
    QTest::qWait(600);
    xdotool({"mouseup", "1"});
}

std::optional<Shelf> storedShelf() {
    SettingsStore store(paths::configFolder() / "settings.json");
    auto bytes = store.dataValue("shelf");
    if (!bytes)
        return std::nullopt;
    try {
        return Shelf::decode(*bytes);
    } catch (const ShelfDecodeError&) {
        return std::nullopt;
    }
}

} // namespace

TEST(ShelfDrag, TwoDocumentsAndASkinDroppedOnTheNotchGiveTwoTiles) {
    const fs::path folder = test::makeTempDir("drag");
    for (const char* name : {"one.txt", "two.pdf"})
        test::writeFile(folder / name, "x");
    fs::copy_file(test::sourceDir() / "tests/fuzz/corpus/SkinFile/midnight.tukskin", folder / "Fox.tukskin");
    test::RunningKivro kivro;
    ASSERT_TRUE(kivro.waitFor("launch:done")) << kivro.stderrText().toStdString();

    QProcess source;
    source.start(KIVRO_DRAG_SOURCE, {"100", "500", QString::fromStdString((folder / "one.txt").string()),
                                     QString::fromStdString((folder / "two.pdf").string()),
                                     QString::fromStdString((folder / "Fox.tukskin").string())});
    ASSERT_TRUE(source.waitForReadyRead(10000));
    dragPointer({220, 620}, {960, 15});

    std::optional<Shelf> shelf;
    for (int i = 0; i < 100 && !(shelf = storedShelf()); ++i)
        QTest::qWait(100);
    ASSERT_TRUE(shelf) << kivro.stderrText().toStdString();
    ASSERT_EQ(shelf->items.size(), 2u);
    std::vector<std::string> names{shelf->items[0].name(), shelf->items[1].name()};
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"one.txt", "two.pdf"})) << "the skin is not a tile";

    // The notch stays open on the shelf under the pointer; its first tile goes back to the window.
    QTest::qWait(800);
    source.readAll();
    dragPointer({738, 120}, {220, 620});
    QByteArray delivered;
    for (int i = 0; i < 50 && !delivered.contains("dropped"); ++i) {
        QTest::qWait(100);
        delivered += source.readAll();
    }
    EXPECT_TRUE(delivered.contains("dropped file://")) << delivered.toStdString();
    EXPECT_EQ(storedShelf()->items.size(), 2u) << "the item stays on the shelf";
    source.terminate();
    source.waitForFinished(3000);
}
