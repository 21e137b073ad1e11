#include "Kivro/Shelf/MediaModule/CutOut.h"
#include "Kivro/Shelf/MediaModule/ImageCodec.h"
#include "Kivro/Shelf/MediaModule/PdfWork.h"

#include "MediaFixtures.h"
#include "TestEnv.h"

#include <QFileInfo>
#include <QImageReader>
#include <gtest/gtest.h>

#include <climits>

using namespace kivro;
using namespace kivro::test::media;
namespace fs = std::filesystem;

namespace {

class ImageWorkTest : public ::testing::Test {
protected:
    QString file(const QString& name) const { return path(dir / name.toStdString()); }
    fs::path dir = test::makeTempDir("images");
};

// Writes `image` through the codec the way the actions do: read, then write.
std::expected<void, QString> transcode(const QString& from, const QString& to, imagecodec::Format format,
                                       double quality, std::optional<int> maxPixel) {
    auto image = imagecodec::read(from, maxPixel);
    if (!image)
        return std::unexpected(image.error());
    return imagecodec::write(*image, format, quality, to);
}

// A PNG whose header claims `width` x `height` pixels and that holds nothing else worth reading.
QByteArray claimedPng(quint32 width, quint32 height) {
    QByteArray ihdr("IHDR");
    for (quint32 v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            ihdr.append(char((v >> shift) & 0xff));
    ihdr.append("\x08\x06\x00\x00\x00", 5);
    quint32 crc = 0xffffffffu;
    for (char c : ihdr) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    crc ^= 0xffffffffu;
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    png.append("\x00\x00\x00\x0d", 4).append(ihdr);
    for (int shift = 24; shift >= 0; shift -= 8)
        png.append(char((crc >> shift) & 0xff));
    return png;
}

} // namespace

TEST_F(ImageWorkTest, CompressionFitsThe2560BoxTurnsUprightAndNeverEnlarges) {
    make("convert", {"-size", "4000x3000", "gradient:blue-yellow", file("beach.jpg")});
    ASSERT_TRUE(transcode(file("beach.jpg"), file("beach out.jpeg"), imagecodec::Format::jpeg, 0.65, 2560));
    EXPECT_EQ(dimensions(file("beach out.jpeg")), "2560x1920");

    // Stored 400 wide and 200 high, shown turned a quarter: compression writes what is shown.
    make("convert",
         {"-size", "400x200", "xc:red", "-fill", "blue", "-draw", "rectangle 0,0 99,199", file("tag.jpg")});
    make("exiftool", {"-q", "-n", "-Orientation=6", "-overwrite_original", file("tag.jpg")});
    ASSERT_TRUE(transcode(file("tag.jpg"), file("tag small.jpeg"), imagecodec::Format::jpeg, 0.65, 2560));
    EXPECT_EQ(dimensions(file("tag small.jpeg")), "200x400");
    const QImage upright(file("tag small.jpeg"));
    EXPECT_GT(qBlue(upright.pixel(100, 20)), 200) << "the blue band is on top once turned";

    // Conversion keeps the pixels as stored and drops the tag.
    ASSERT_TRUE(transcode(file("tag.jpg"), file("tag.png"), imagecodec::Format::png, 0.9, std::nullopt));
    EXPECT_EQ(dimensions(file("tag.png")), "400x200");
    ASSERT_TRUE(
        transcode(file("tag.jpg"), file("tag conv.jpeg"), imagecodec::Format::jpeg, 0.9, std::nullopt));
    EXPECT_EQ(run("exiftool", {"-s3", "-n", "-Orientation", file("tag conv.jpeg")}).out, "");
    EXPECT_EQ(run("identify", {"-format", "%Q", file("tag conv.jpeg")}).out, "90");

    make("convert", {"-size", "300x200", "xc:white", file("icon.png")});
    ASSERT_TRUE(transcode(file("icon.png"), file("icon big.png"), imagecodec::Format::png, 0.65, 2560));
    EXPECT_EQ(dimensions(file("icon big.png")), "300x200");
}

TEST_F(ImageWorkTest, HeicIsReadAndWritten) {
    make("convert", {"-size", "64x48", "xc:green", file("leaf.heic")});
    ASSERT_TRUE(transcode(file("leaf.heic"), file("leaf.jpeg"), imagecodec::Format::jpeg, 0.65, 2560));
    EXPECT_EQ(run("identify", {"-format", "%m %wx%h", file("leaf.jpeg")}).out, "JPEG 64x48");

    make("convert", {"-size", "40x30", "xc:red", file("dot.png")});
    ASSERT_TRUE(transcode(file("dot.png"), file("dot.heic"), imagecodec::Format::heic, 0.9, std::nullopt));
    auto back = imagecodec::read(file("dot.heic"));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->size(), QSize(40, 30));
    EXPECT_GT(qRed(back->pixel(20, 15)), 200);
}

TEST_F(ImageWorkTest, OutputCarriesNoMetadataOfItsSource) {
    make("convert", {"-size", "20x20", "xc:white", file("note.jpg")});
    make("exiftool",
         {"-q", "-overwrite_original", "-Artist=Someone Private", "-GPSLatitude=48.1", file("note.jpg")});
    QImage withText(20, 20, QImage::Format_RGB32);
    withText.fill(Qt::white);
    withText.setText("Comment", "private note");
    withText.save(file("text.png"));
    ASSERT_TRUE(
        transcode(file("note.jpg"), file("note out.jpeg"), imagecodec::Format::jpeg, 0.9, std::nullopt));
    ASSERT_TRUE(
        transcode(file("text.png"), file("text out.png"), imagecodec::Format::png, 0.9, std::nullopt));
    const QString tags = run("exiftool", {"-a", "-s", file("note out.jpeg"), file("text out.png")}).out;
    EXPECT_FALSE(tags.contains("Someone Private"));
    EXPECT_FALSE(tags.contains("GPS"));
    EXPECT_FALSE(tags.contains("private note"));
}

TEST_F(ImageWorkTest, BadImagesAreReadErrorsNeverCrashes) {
    make("convert", {"-size", "640x480", "plasma:", file("photo.jpg")});
    make("convert", {file("photo.jpg"), file("photo.png")});
    make("convert", {file("photo.jpg"), file("photo.heic")});
    test::writeFile(dir / "huge.png", claimedPng(60'000, 60'000).toStdString());
    test::writeFile(dir / "text.jpg", "not an image at all");
    const struct {
        QString source;
        bool mayDecodeInPart;
    } cases[] = {
        {truncatedCopy(file("photo.jpg"), file("cut.jpg"), 0.5), true},
        {truncatedCopy(file("photo.png"), file("cut.png"), 0.5), true},
        {truncatedCopy(file("photo.heic"), file("cut.heic"), 0.5), false},
        {truncatedCopy(file("photo.jpg"), file("head.jpg"), 0.01), true},
        {file("huge.png"), false},
        {file("text.jpg"), false},
        {file("missing.png"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source.toStdString());
        for (auto maxPixel : {std::optional<int>(), std::optional<int>(2560)}) {
            auto image = imagecodec::read(c.source, maxPixel);
            if (!image)
                EXPECT_EQ(image.error(), "Couldn't read the image");
            else
                EXPECT_TRUE(c.mayDecodeInPart);
        }
        EXPECT_FALSE(cutout::subjectOf(QImage()).has_value());
    }
}

TEST_F(ImageWorkTest, AFolderThatCannotBeWrittenIsAWriteError) {
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::gray);
    const QString inMissingFolder = file("gone/out.png");
    const auto png = imagecodec::write(image, imagecodec::Format::png, 0.9, inMissingFolder);
    ASSERT_FALSE(png);
    EXPECT_EQ(png.error(), "Can't write " + imagecodec::description(imagecodec::Format::png));
    const auto heic = imagecodec::write(image, imagecodec::Format::heic, 0.9, file("gone/out.heic"));
    ASSERT_FALSE(heic);
    EXPECT_TRUE(heic.error().startsWith("Can't write "));
}

TEST_F(ImageWorkTest, ImagesJoinIntoOnePagePerReadableImage) {
    make("convert", {"-size", "300x200", "xc:red", file("a.jpeg")});
    test::writeFile(dir / "b.png", "broken");
    make("convert",
         {"-size", "100x400", "-density", "144", "-units", "PixelsPerInch", "xc:blue", file("c.png")});
    ASSERT_TRUE(pdfwork::imagesToPdf({file("a.jpeg"), file("b.png"), file("c.png")}, file("a (images).pdf")));
    const QString info = run("pdfinfo", {"-f", "1", "-l", "2", file("a (images).pdf")}).out;
    EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+2\\b"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression("Page\\s+1 size:\\s+300 x 200 pts"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression("Page\\s+2 size:\\s+50 x 200 pts"))) << info.toStdString();
    EXPECT_EQ(run("qpdf", {"--check", file("a (images).pdf")}).exitCode, 0);

    const auto none = pdfwork::imagesToPdf({file("b.png"), file("missing.png")}, file("none.pdf"));
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error(), "Couldn't read the image");
    EXPECT_FALSE(QFileInfo::exists(file("none.pdf")));
}

TEST_F(ImageWorkTest, PdfCompressionShrinksAndRefusesWhatIsNoPdf) {
    make("convert", {"-size", "2400x2400", "-seed", "7", "plasma:", "-density", "300", "-units",
                     "PixelsPerInch", file("scan.png")});
    ASSERT_TRUE(pdfwork::imagesToPdf({file("scan.png"), file("scan.png")}, file("scan.pdf")));
    ASSERT_TRUE(pdfwork::compressPdf(file("scan.pdf"), file("scan small.pdf")));
    EXPECT_LT(QFileInfo(file("scan small.pdf")).size(), QFileInfo(file("scan.pdf")).size());
    EXPECT_EQ(run("qpdf", {"--check", file("scan small.pdf")}).exitCode, 0);
    EXPECT_TRUE(run("pdfinfo", {file("scan small.pdf")}).out.contains(QRegularExpression("Pages:\\s+2\\b")));

    // Ghostscript takes "%d" in an output name for a page number unless told otherwise.
    ASSERT_TRUE(pdfwork::compressPdf(file("scan.pdf"), file("50%d off.pdf")));
    EXPECT_TRUE(QFileInfo::exists(file("50%d off.pdf")));

    make("convert", {"-size", "10x10", "xc:white", file("fake.png")});
    QFile::copy(file("fake.png"), file("fake.pdf"));
    make("qpdf", {"--encrypt", "user", "owner", "256", "--", file("scan.pdf"), file("locked.pdf")});
    for (const QString& bad : {file("fake.pdf"), file("locked.pdf"), file("missing.pdf"),
                               truncatedCopy(file("scan.pdf"), file("cut.pdf"), 0.01)}) {
        const auto result = pdfwork::compressPdf(bad, file("out.pdf"));
        ASSERT_FALSE(result) << bad.toStdString();
        EXPECT_EQ(result.error(), "Couldn't open the PDF");
    }
    // A PDF cut in half may still open; it then compresses or fails to write, never more.
    const auto half =
        pdfwork::compressPdf(truncatedCopy(file("scan.pdf"), file("half.pdf"), 0.5), file("h.pdf"));
    if (!half)
        EXPECT_TRUE(half.error() == "Couldn't open the PDF" || half.error() == "Couldn't write the PDF");
}

TEST_F(ImageWorkTest, PageRendersStayWithinThePixelCap) {
    EXPECT_DOUBLE_EQ(pdfwork::renderDpi({612, 792}), 144.0);
    const double dpi = pdfwork::renderDpi({14'400, 14'400});
    const double side = std::ceil(14'400 * dpi / 72.0);
    EXPECT_LE(side * side, pdfwork::kMaxRenderPixels);
    EXPECT_GT(side * side, 0.99 * pdfwork::kMaxRenderPixels);
}

TEST_F(ImageWorkTest, CutOutKeepsTheSubjectAtFullSize) {
    make("convert", {"-size", "1600x1200", "xc:#3a7", "-fill", "#c33", "-draw", "circle 800,600 800,250",
                     file("disc.png")});
    auto image = imagecodec::read(file("disc.png"));
    ASSERT_TRUE(image);
    auto cut = cutout::subjectOf(*image);
    ASSERT_TRUE(cut) << cut.error().toStdString();
    EXPECT_EQ(cut->size(), QSize(1600, 1200));
    for (QPoint corner :
         {QPoint(0, 0), QPoint(1599, 0), QPoint(0, 1199), QPoint(1599, 1199), QPoint(300, 600)})
        EXPECT_EQ(qAlpha(cut->pixel(corner)), 0) << corner.x() << "," << corner.y();
    EXPECT_EQ(qAlpha(cut->pixel(800, 600)), 255);
    EXPECT_EQ(qAlpha(cut->pixel(800, 300)), 255);
    ASSERT_TRUE(imagecodec::write(*cut, imagecodec::Format::png, 1.0, file("disc (cutout).png")));
    EXPECT_EQ(run("identify", {"-format", "%wx%h %A", file("disc (cutout).png")}).out, "1600x1200 True");

    QImage grey(640, 480, QImage::Format_RGB32);
    grey.fill(QColor(128, 128, 128));
    const auto flat = cutout::subjectOf(grey);
    ASSERT_FALSE(flat);
    EXPECT_EQ(flat.error(), "No subject found");
}
