// The media actions through the file-actions frame: names of the outputs, the shelf, the alert.
#include "Kivro/Base/HUDModel.h"
#include "Kivro/Shelf/FileActions.h"
#include "Kivro/Shelf/ShelfModel.h"
#include "KivroCore/Shelf/OutputFile.h"
#include "KivroCore/Support/Paths.h"

#include "MediaFixtures.h"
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
    MediaActionsTest() {
        ShelfModel::shared().removeAll();
        FileActions::setFeedback({[this](const QString& details) { alerts << details; },
                                  [](const QString&) -> std::optional<QString> { return std::nullopt; }});
        FileActions::setWritableTest([](const fs::path&) { return true; });
        FileActions::setDownloadsFolder([] { return test::testHome() / "Downloads"; });
    }
    ~MediaActionsTest() override {
        FileActions::setFeedback({});
        FileActions::setWritableTest(outputs::canWrite);
        FileActions::setDownloadsFolder([] { return paths::downloadsFolder(); });
    }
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
        for (const auto& item : ShelfModel::shared().shelf().items)
            found.push_back(item.name());
        return found;
    }
    // Waits for the batch's end: outputs on the shelf or an alert.
    void waitForShelf(std::size_t count, int timeoutMs = 60'000) {
        QTRY_VERIFY_WITH_TIMEOUT(ShelfModel::shared().shelf().items.size() >= count || !alerts.isEmpty(),
                                 timeoutMs);
        ASSERT_TRUE(alerts.isEmpty()) << alerts.join("; ").toStdString();
    }
    void waitForAlert(int timeoutMs = 60'000) { QTRY_VERIFY_WITH_TIMEOUT(!alerts.isEmpty(), timeoutMs); }

    fs::path dir = test::makeTempDir("shelf");
    QStringList alerts;
};

} // namespace

TEST_F(MediaActionsTest, ImageOutputsAreNamedAfterTheirSources) {
    // Sources with room to shrink: a compression that gains nothing writes no output.
    make("convert", {"-size", "4000x3000", "gradient:blue-yellow", file("beach.jpg")});
    make("convert", {"-size", "3000x2000", "plasma:", file("chart.png")});
    make("convert", {"-size", "1200x900", "plasma:", "-quality", "100", file("leaf.heic")});
    FileActions::compressImages({url("beach.jpg"), url("chart.png"), url("leaf.heic")});
    waitForShelf(3);
    const auto outputs = shelfNames();
    EXPECT_EQ(std::set<std::string>(outputs.begin(), outputs.end()),
              (std::set<std::string>{"beach (compressed).jpeg", "chart (compressed).png",
                                     "leaf (compressed).jpeg"}));
    EXPECT_EQ(dimensions(file("beach (compressed).jpeg")), "2560x1920");
    EXPECT_EQ(run("identify", {"-format", "%m", file("chart (compressed).png")}).out, "PNG");

    make("convert", {"-size", "32x32", "xc:red", file("icon.png")});
    FileActions::convert({url("icon.png")}, FileActions::ImageFormat::jpeg);
    waitForShelf(4);
    FileActions::convert({url("icon.png")}, FileActions::ImageFormat::png);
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
    FileActions::convert({url("icon.png")}, FileActions::ImageFormat::jpeg);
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
    FileActions::imagesToPDF({url("a.jpeg"), url("b.png"), url("c.png")});
    waitForShelf(1);
    EXPECT_EQ(shelfNames(), std::vector<std::string>{"a (images).pdf"});
    EXPECT_TRUE(run("pdfinfo", {file("a (images).pdf")}).out.contains(QRegularExpression("Pages:\\s+2\\b")));
    EXPECT_EQ(run("qpdf", {"--check", file("a (images).pdf")}).exitCode, 0);

    const auto before = names();
    FileActions::imagesToPDF({url("b.png")});
    waitForAlert();
    EXPECT_EQ(alerts, QStringList{"Couldn't read the image"});
    EXPECT_EQ(names(), before) << "no PDF, no reservation left";

    alerts.clear();
    QFile::copy(file("c.png"), file("fake.pdf"));
    FileActions::compressPDF({url("fake.pdf")});
    waitForAlert();
    EXPECT_EQ(alerts, QStringList{"Couldn't open the PDF"});

    alerts.clear();
    FileActions::compressPDF({url("a (images).pdf")});
    waitForShelf(2);
    EXPECT_EQ(shelfNames().front(), "a (images) (compressed).pdf");
}

TEST_F(MediaActionsTest, CutOutWritesAPngBesideTheSource) {
    make("convert", {"-size", "400x300", "xc:#3a7", "-fill", "#c33", "-draw", "circle 200,150 200,60",
                     file("disc.png")});
    FileActions::removeBackground({url("disc.png")});
    waitForShelf(1);
    EXPECT_EQ(shelfNames(), std::vector<std::string>{"disc (cutout).png"});
    EXPECT_EQ(dimensions(file("disc (cutout).png")), "400x300");

    make("convert", {"-size", "200x200", "xc:gray", file("flat.png")});
    FileActions::removeBackground({url("flat.png")});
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
    FileActions::compressVideo({url("trip.mov")}, FileActions::VideoQuality::p720);
    waitForShelf(1);
    FileActions::compressVideo({url("trip.mov")}, FileActions::VideoQuality::p720);
    waitForShelf(2);
    EXPECT_EQ(shelfNames(), (std::vector<std::string>{"trip (compressed) 2.mp4", "trip (compressed).mp4"}));

    ShelfModel::shared().removeAll();
    QFile::copy(file("trip.mov"), file("a.mov"));
    test::writeFile(dir / "b.mov", "not a video");
    QFile::copy(file("trip.mov"), file("c.mov"));
    FileActions::compressVideo({url("a.mov"), url("b.mov"), url("c.mov")}, FileActions::VideoQuality::p720);
    waitForAlert();
    EXPECT_EQ(alerts, QStringList{"This video can't be exported at 720p"});
    EXPECT_TRUE(names().contains("a (compressed).mp4"));
    EXPECT_FALSE(names().contains("b (compressed).mp4"));
    EXPECT_FALSE(names().contains("c (compressed).mp4"));
    EXPECT_TRUE(ShelfModel::shared().shelf().items.empty());
}

TEST_F(MediaActionsTest, CompressingWhatIsAlreadyCompactKeepsTheOriginalAndSaysSo) {
    // A letter compressed once already, a low-resolution image on a page, a tiny image.
    textPdf(file("letter.pdf"), {"Dear Ana, the invoice is attached."});
    FileActions::compressPDF({url("letter.pdf")});
    waitForShelf(1);
    ASSERT_EQ(shelfNames(), std::vector<std::string>{"letter (compressed).pdf"});
    ShelfModel::shared().removeAll();
    {
        QPdfWriter writer(file("preview.pdf"));
        writer.setResolution(72);
        QPainter painter(&writer);
        QImage image(120, 90, QImage::Format_RGB32);
        image.fill(QColor(0x33, 0x77, 0xaa));
        painter.drawImage(QRectF(0, 0, 240, 180), image);
    }
    make("convert", {"-size", "32x32", "xc:red", file("dot.png")});
    const auto hudSays = [](const QString& text) {
        return HUDModel::shared().current() && HUDModel::shared().current()->label == text;
    };
    struct Case {
        const char* what;
        QString source;
        std::function<void()> compress;
    };
    const Case cases[] = {
        {"compressed PDF", "letter (compressed).pdf",
         [&] { FileActions::compressPDF({url("letter (compressed).pdf")}); }},
        {"image PDF", "preview.pdf", [&] { FileActions::compressPDF({url("preview.pdf")}); }},
        {"small image", "dot.png", [&] { FileActions::compressImages({url("dot.png")}); }},
    };
    for (const Case& c : cases) {
        const auto before = names();
        const std::string bytes = test::readFile(dir / c.source.toStdString());
        HUDModel::shared().hideNow();
        c.compress();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return hudSays("Already compact") || hudSays("Done") || !alerts.isEmpty(); }, 60'000))
            << c.what;
        EXPECT_TRUE(hudSays("Already compact")) << c.what;
        EXPECT_TRUE(alerts.isEmpty()) << c.what << ": " << alerts.join("; ").toStdString();
        EXPECT_EQ(names(), before) << c.what << ": no \"(compressed)\" copy, no reservation left";
        EXPECT_EQ(test::readFile(dir / c.source.toStdString()), bytes) << c.what;
        EXPECT_TRUE(ShelfModel::shared().shelf().items.empty()) << c.what;
    }

    // In a batch, the files that shrink are written and the HUD counts the others.
    make("convert", {"-size", "1200x800", "plasma:", file("photo.png")});
    {
        QPdfWriter writer(file("photo.pdf"));
        writer.setResolution(72);
        QPainter painter(&writer);
        painter.drawImage(QRectF(0, 0, 240, 160), QImage(file("photo.png")));
    }
    FileActions::compressPDF({url("preview.pdf"), url("photo.pdf")});
    waitForShelf(1);
    EXPECT_EQ(shelfNames(), std::vector<std::string>{"photo (compressed).pdf"});
    EXPECT_FALSE(names().contains("preview (compressed).pdf"));
    EXPECT_TRUE(hudSays("Done, 1 already compact"));
}
