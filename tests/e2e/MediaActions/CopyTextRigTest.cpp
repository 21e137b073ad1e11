// Copying the text of images and PDFs onto the desktop's real clipboard, read back with xclip
// while this process serves it.
#include "Kivro/Base/HUDModel.h"
#include "Kivro/Shelf/FileActions.h"
#include "Kivro/Shelf/ShelfModel.h"

#include "../../app/MediaActions/MediaFixtures.h"
#include "ShelfRig.h"
#include "TestEnv.h"

#include <QObject>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

using namespace kivro;
using namespace kivro::test::media;

namespace {

class CopyTextRigTest : public ::testing::Test {
protected:
    QString file(const QString& name) const { return path(dir / name.toStdString()); }
    QUrl url(const QString& name) const { return ShelfModel::fileUrl(dir / name.toStdString()); }

    // xclip asks this process for the clipboard, so the event loop keeps turning while it runs.
    static QString clipboard() {
        QProcess xclip;
        xclip.start("xclip", {"-o", "-selection", "clipboard"});
        if (!QTest::qWaitFor([&] { return xclip.state() == QProcess::NotRunning; }, 10'000))
            xclip.kill();
        return QString::fromUtf8(xclip.readAllStandardOutput());
    }
    static void setClipboard(const QString& text) {
        QProcess xclip;
        // xclip leaves a copy of itself serving the clipboard until another program takes it.
        xclip.start("xclip", {"-i", "-selection", "clipboard"});
        xclip.write(text.toUtf8());
        xclip.closeWriteChannel();
        xclip.waitForFinished(5'000);
        EXPECT_EQ(clipboard(), text);
    }
    std::optional<QString> hudLabel() const {
        const auto& current = hud.current();
        return current ? current->label : std::nullopt;
    }

    std::filesystem::path dir = test::makeTempDir("text");
    test::ShelfRig rig;
    HUDModel& hud = rig.hud;
    FileActions& actions = rig.actions;
};

} // namespace

TEST_F(CopyTextRigTest, TheTextOfImagesGoesOnTheClipboard) {
    textImage(file("invoice.png"), "Invoice 4711");
    actions.copyText({url("invoice.png")});
    EXPECT_EQ(hudLabel(), "Reading…");
    QTRY_COMPARE_WITH_TIMEOUT(hudLabel(), std::optional<QString>("Copied"), 60'000);
    EXPECT_EQ(clipboard(), "Invoice 4711");

    textImage(file("second.png"), "Paid 2024");
    actions.copyText({url("invoice.png"), url("second.png")});
    QTRY_COMPARE_WITH_TIMEOUT(hudLabel(), std::optional<QString>("Copied"), 60'000);
    QTRY_COMPARE_WITH_TIMEOUT(clipboard(), QString("Invoice 4711\n\nPaid 2024"), 10'000);
}

TEST_F(CopyTextRigTest, NoTextLeavesTheClipboardAlone) {
    setClipboard("kept");
    QImage blank(600, 400, QImage::Format_RGB32);
    blank.fill(Qt::white);
    blank.save(file("blank.png"));
    actions.copyText({url("blank.png")});
    QTRY_COMPARE_WITH_TIMEOUT(hudLabel(), std::optional<QString>("No text"), 60'000);
    EXPECT_EQ(hud.current()->tint, QColor(Qt::red));
    EXPECT_EQ(clipboard(), "kept");
}

TEST_F(CopyTextRigTest, ALongPdfShowsItsProgressPageByPage) {
    QStringList pages;
    for (int i = 1; i <= 25; ++i)
        pages << QString("Page %1").arg(i);
    textPdf(file("long.pdf"), pages);
    std::vector<double> levels;
    const auto connection = QObject::connect(&hud, &HUDModel::currentChanged, [&] {
        const auto& current = hud.current();
        if (current && current->label == "Reading…" && current->value)
            levels.push_back(*current->value);
    });
    actions.copyText({url("long.pdf")});
    QTRY_COMPARE_WITH_TIMEOUT(hudLabel(), std::optional<QString>("Copied"), 180'000);
    QObject::disconnect(connection);
    EXPECT_EQ(clipboard(), pages.mid(0, 20).join("\n\n"));
    ASSERT_GE(levels.size(), 3u);
    EXPECT_TRUE(std::is_sorted(levels.begin(), levels.end()));
    EXPECT_LE(levels.back(), 1.0);
}
