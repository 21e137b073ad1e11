// The media actions through the file-actions frame: names of the outputs, the shelf, the alert.
#include "Kivro/Base/HUDModel.h"
#include "Kivro/Shelf/FileActions.h"
#include "Kivro/Shelf/ShelfModel.h"

#include "MediaFixtures.h"
#include "ShelfRig.h"
#include "TestEnv.h"

#include <QTest>
#include <gtest/gtest.h>

#include <set>

using namespace kivro;
using namespace kivro::test::media;
namespace fs = std::filesystem;

namespace {

class MediaActionsTest : public ::testing::Test {
protected:
    MediaActionsTest() { shelf.removeAll(); }
    QString file(const QString& name) const { return path(dir / name.toStdString()); }
    QUrl url(const QString& name) const { return ShelfModel::fileUrl(dir / name.toStdString()); }
    std::set<std::string> names() const {
        std::set<std::string> found;
        for (const auto& entry : fs::directory_iterator(dir))
            found.insert(entry.path().filename().string());
        return found;
    }
    // In shelf order.
    std::vector<std::string> shelfNames() const {
        std::vector<std::string> found;
        for (const auto& item : shelf.shelf().items)
            found.push_back(item.name());
        return found;
    }
    // Waits for the batch's end: outputs on the shelf or an alert.
    void waitForShelf(std::size_t count, int timeoutMs = 60'000) {
        QTRY_VERIFY_WITH_TIMEOUT(shelf.shelf().items.size() >= count || !alerts.isEmpty(), timeoutMs);
        ASSERT_TRUE(alerts.isEmpty()) << alerts.join("; ").toStdString();
    }
    void waitForAlert(int timeoutMs = 60'000) { QTRY_VERIFY_WITH_TIMEOUT(!alerts.isEmpty(), timeoutMs); }

    fs::path dir = test::makeTempDir("shelf");
    QStringList alerts;
    test::ShelfRig rig{{[this](const QString& details) { alerts << details; },
                        [](const QString&) -> std::optional<QString> { return std::nullopt; }},
                       [] { return test::testHome() / "Downloads"; },
                       [](const fs::path&) { return true; }};
    ShelfModel& shelf = rig.shelf;
    HUDModel& hud = rig.hud;
    FileActions& actions = rig.actions;
};

} // namespace

TEST_F(MediaActionsTest, ImageOutputsAreNamedAfterTheirSources) {
    // Sources with room to shrink: a compression that gains nothing writes no output.
    make("convert", {"-size", "4000x3000", "gradient:blue-yellow", file("beach.jpg")});
    make("convert", {"-size", "3000x2000", "plasma:", file("chart.png")});
    make("convert", {"-size", "1200x900", "plasma:", "-quality", "100", file("leaf.heic")});
    actions.compressImages({url("beach.jpg"), url("chart.png"), url("leaf.heic")});
    waitForShelf(3);
    const auto outputs = shelfNames();
    EXPECT_EQ(std::set<std::string>(outputs.begin(), outputs.end()),
              (std::set<std::string>{"beach (compressed).jpeg", "chart (compressed).png",
                                     "leaf (compressed).jpeg"}));
    EXPECT_EQ(dimensions(file("beach (compressed).jpeg")), "2560x1920");
    EXPECT_EQ(run("identify", {"-format", "%m", file("chart (compressed).png")}).out, "PNG");

    make("convert", {"-size", "32x32", "xc:red", file("icon.png")});
    actions.convert({url("icon.png")}, FileActions::ImageFormat::jpeg);
    waitForShelf(4);
    actions.convert({url("icon.png")}, FileActions::ImageFormat::png);
    waitForShelf(5);
    EXPECT_TRUE(names().contains("icon.jpeg"));
    EXPECT_TRUE(names().contains("icon 2.png"));
    EXPECT_EQ(run("identify", {"-format", "%Q", file("icon.jpeg")}).out, "90");
}

TEST_F(MediaActionsTest, OutputsNeverReplaceAFile) {
    make("convert", {"-size", "32x32", "xc:red", file("icon.png")});
    for (int n = 1; n <= 12; ++n)
        if (n != 7)
            test::writeFile(dir / (n == 1 ? std::string("icon.jpeg") : "icon " + std::to_string(n) + ".jpeg"),
                            "taken " + std::to_string(n));
    actions.convert({url("icon.png")}, FileActions::ImageFormat::jpeg);
    waitForShelf(1);
    EXPECT_EQ(shelfNames(), std::vector<std::string>{"icon 7.jpeg"});
    for (int n = 1; n <= 12; ++n)
        if (n != 7)
            EXPECT_EQ(test::readFile(
                          dir / (n == 1 ? std::string("icon.jpeg") : "icon " + std::to_string(n) + ".jpeg")),
                      "taken " + std::to_string(n));
    EXPECT_EQ(names().size(), 13u) << "no temp file stays behind";
}

TEST_F(MediaActionsTest, PdfActionsNameTheirOutputsAndReportTheirErrors) {
    // Large enough that compressing the PDF made of it gains something.
    make("convert", {"-size", "2400x1600", "plasma:", "-units", "PixelsPerInch", "-density", "300",
                     "-quality", "95", file("a.jpeg")});
    test::writeFile(dir / "b.png", "unreadable");
    make("convert", {"-size", "100x80", "xc:blue", file("c.png")});
    actions.imagesToPDF({url("a.jpeg"), url("b.png"), url("c.png")});
    waitForShelf(1);
    EXPECT_EQ(shelfNames(), std::vector<std::string>{"a (images).pdf"});
    EXPECT_TRUE(run("pdfinfo", {file("a (images).pdf")}).out.contains(QRegularExpression("Pages:\\s+2\\b")));
    EXPECT_EQ(run("qpdf", {"--check", file("a (images).pdf")}).exitCode, 0);

    const auto before = names();
    actions.imagesToPDF({url("b.png")});
    waitForAlert();
    EXPECT_EQ(alerts, QStringList{"Couldn't read the image"});
    EXPECT_EQ(names(), before) << "no PDF, no reservation left";

    alerts.clear();
    QFile::copy(file("c.png"), file("fake.pdf"));
    actions.compressPDF({url("fake.pdf")});
    waitForAlert();
    EXPECT_EQ(alerts, QStringList{"Couldn't open the PDF"});

    alerts.clear();
    actions.compressPDF({url("a (images).pdf")});
    waitForShelf(2);
    EXPECT_EQ(shelfNames().front(), "a (images) (compressed).pdf");
}

TEST_F(MediaActionsTest, CutOutWritesAPngBesideTheSource) {
    make("convert", {"-size", "400x300", "xc:#3a7", "-fill", "#c33", "-draw", "circle 200,150 200,60",
                     file("disc.png")});
    actions.removeBackground({url("disc.png")});
    waitForShelf(1);
    EXPECT_EQ(shelfNames(), std::vector<std::string>{"disc (cutout).png"});
    EXPECT_EQ(dimensions(file("disc (cutout).png")), "400x300");

    make("convert", {"-size", "200x200", "xc:gray", file("flat.png")});
    actions.removeBackground({url("flat.png")});
    waitForAlert();
    EXPECT_EQ(alerts, QStringList{"No subject found"});
}

TEST_F(MediaActionsTest, VideosExportOneAfterTheOtherAndStopAtTheFirstFailure) {
    const QStringList clip = {"-hide_banner", "-loglevel", "error",    "-y",
                              "-f",           "lavfi",     "-i",       "testsrc=size=640x360:rate=25",
                              "-f",           "lavfi",     "-i",       "sine",
                              "-t",           "1",         "-pix_fmt", "yuv420p",
                              "-preset",      "ultrafast"};
    make("ffmpeg", clip + QStringList{file("trip.mov")});
    actions.compressVideo({url("trip.mov")}, FileActions::VideoQuality::p720);
    waitForShelf(1);
    actions.compressVideo({url("trip.mov")}, FileActions::VideoQuality::p720);
    waitForShelf(2);
    EXPECT_EQ(shelfNames(), (std::vector<std::string>{"trip (compressed) 2.mp4", "trip (compressed).mp4"}));

    shelf.removeAll();
    QFile::copy(file("trip.mov"), file("a.mov"));
    test::writeFile(dir / "b.mov", "not a video");
    QFile::copy(file("trip.mov"), file("c.mov"));
    actions.compressVideo({url("a.mov"), url("b.mov"), url("c.mov")}, FileActions::VideoQuality::p720);
    waitForAlert();
    EXPECT_EQ(alerts, QStringList{"This video can't be exported at 720p"});
    EXPECT_TRUE(names().contains("a (compressed).mp4"));
    EXPECT_FALSE(names().contains("b (compressed).mp4"));
    EXPECT_FALSE(names().contains("c (compressed).mp4"));
    EXPECT_TRUE(shelf.shelf().items.empty());
}

TEST_F(MediaActionsTest, CompressingWhatIsAlreadyCompactKeepsTheOriginalAndSaysSo) {
    // A letter compressed once already, a low-resolution image on a page, a tiny image.
    textPdf(file("letter.pdf"), {"Dear Ana, the invoice is attached."});
    actions.compressPDF({url("letter.pdf")});
    waitForShelf(1);
    ASSERT_EQ(shelfNames(), std::vector<std::string>{"letter (compressed).pdf"});
    shelf.removeAll();
    {
        QPdfWriter writer(file("preview.pdf"));
        writer.setResolution(72);
        QPainter painter(&writer);
        QImage image(120, 90, QImage::Format_RGB32);
        image.fill(QColor(0x33, 0x77, 0xaa));
        painter.drawImage(QRectF(0, 0, 240, 180), image);
    }
    make("convert", {"-size", "32x32", "xc:red", file("dot.png")});
    const auto hudSays = [&](const QString& text) { return hud.current() && hud.current()->label == text; };
    struct Case {
        const char* what;
        QString source;
        std::function<void()> compress;
    };
    const Case cases[] = {
        {"compressed PDF", "letter (compressed).pdf",
         [&] { actions.compressPDF({url("letter (compressed).pdf")}); }},
        {"image PDF", "preview.pdf", [&] { actions.compressPDF({url("preview.pdf")}); }},
        {"small image", "dot.png", [&] { actions.compressImages({url("dot.png")}); }},
    };
    for (const Case& c : cases) {
        const auto before = names();
        const std::string bytes = test::readFile(dir / c.source.toStdString());
        hud.hideNow();
        c.compress();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return hudSays("Already compact") || hudSays("Done") || !alerts.isEmpty(); }, 60'000))
            << c.what;
        EXPECT_TRUE(hudSays("Already compact")) << c.what;
        EXPECT_TRUE(alerts.isEmpty()) << c.what << ": " << alerts.join("; ").toStdString();
        EXPECT_EQ(names(), before) << c.what << ": no \"(compressed)\" copy, no reservation left";
        EXPECT_EQ(test::readFile(dir / c.source.toStdString()), bytes) << c.what;
        EXPECT_TRUE(shelf.shelf().items.empty()) << c.what;
    }

    // In a batch, the files that shrink are written and the HUD counts the others.
    make("convert", {"-size", "1200x800", "plasma:", file("photo.png")});
    {
        QPdfWriter writer(file("photo.pdf"));
        writer.setResolution(72);
        QPainter painter(&writer);
        painter.drawImage(QRectF(0, 0, 240, 160), QImage(file("photo.png")));
    }
    actions.compressPDF({url("preview.pdf"), url("photo.pdf")});
    waitForShelf(1);
    EXPECT_EQ(shelfNames(), std::vector<std::string>{"photo (compressed).pdf"});
    EXPECT_FALSE(names().contains("preview (compressed).pdf"));
    EXPECT_TRUE(hudSays("Done, 1 already compact"));
}
