#include "Kivro/Shelf/MediaModule/TextRecognizer.h"
#include "Kivro/Shelf/MediaModule/PdfWork.h"

#include "MediaFixtures.h"
#include "TestEnv.h"

#include <QDir>
#include <QLinearGradient>
#include <QPainter>
#include <gtest/gtest.h>

#include <cstdlib>

using namespace kivro;
using namespace kivro::test::media;

namespace {

class TextRecognizerTest : public ::testing::Test {
protected:
    QString file(const QString& name) const { return path(dir / name.toStdString()); }
    std::filesystem::path dir = test::makeTempDir("text");
};

QStringList pageTexts(int count) {
    QStringList pages;
    for (int i = 1; i <= count; ++i)
        pages << QString("Page %1").arg(i);
    return pages;
}

} // namespace

TEST_F(TextRecognizerTest, ImagesGiveTheirLinesAndABlankLineBetweenThem) {
    textImage(file("invoice.png"), "Invoice 4711");
    EXPECT_EQ(TextRecognizer::textOf({file("invoice.png")}), "Invoice 4711");

    QImage twoLines(900, 300, QImage::Format_RGB32);
    twoLines.fill(Qt::white);
    {
        QPainter painter(&twoLines);
        QFont font("DejaVu Sans");
        font.setPixelSize(56);
        painter.setFont(font);
        painter.drawText(QPointF(30, 100), "Total due");
        painter.drawText(QPointF(30, 220), "Paid today");
    }
    twoLines.save(file("lines.png"));
    EXPECT_EQ(TextRecognizer::textOf({file("invoice.png"), file("lines.png")}),
              "Invoice 4711\n\nTotal due\nPaid today");
}

TEST_F(TextRecognizerTest, WhatHoldsNoTextAddsNothing) {
    QImage blank(800, 600, QImage::Format_RGB32);
    blank.fill(Qt::white);
    blank.save(file("blank.png"));
    textImage(file("invoice.png"), "Invoice 4711");
    test::writeFile(dir / "broken.png", "not a picture");
    EXPECT_EQ(TextRecognizer::textOf({file("blank.png")}), "");
    EXPECT_EQ(TextRecognizer::textOf(
                  {file("blank.png"), file("broken.png"), file("invoice.png"), file("gone.png")}),
              "Invoice 4711");
    EXPECT_EQ(
        TextRecognizer::textOf({truncatedCopy(file("invoice.png"), file("cut.png"), 0.3)}).contains("4711"),
        false);
}

TEST_F(TextRecognizerTest, PdfsGiveTheirFirstTwentyPagesWithProgressPageByPage) {
    textPdf(file("long.pdf"), pageTexts(25));
    std::vector<double> progress;
    const QString text =
        TextRecognizer::textOf({file("long.pdf")}, [&](double share) { progress.push_back(share); });
    QStringList expected = pageTexts(20);
    EXPECT_EQ(text, expected.join("\n\n"));
    ASSERT_EQ(progress.size(), 20u);
    for (std::size_t i = 0; i < progress.size(); ++i)
        EXPECT_DOUBLE_EQ(progress[i], double(i + 1) / 20);

    textPdf(file("gap.pdf"), {"Page 1", "", "Page 3"});
    EXPECT_EQ(TextRecognizer::textOf({file("gap.pdf")}), "Page 1\n\nPage 3");
    textPdf(file("empty.pdf"), {"", "", ""});
    EXPECT_EQ(TextRecognizer::textOf({file("empty.pdf")}), "");
}

TEST_F(TextRecognizerTest, PdfsThatDoNotOpenAreReadAsImagesOrNotAtAll) {
    textImage(file("scan.png"), "Invoice 4711");
    QFile::copy(file("scan.png"), file("scan.pdf"));
    EXPECT_EQ(TextRecognizer::textOf({file("scan.pdf")}), "Invoice 4711") << "a PNG named .pdf";
    textPdf(file("doc.pdf"), {"Invoice 4711"});
    make("qpdf", {"--encrypt", "user", "owner", "256", "--", file("doc.pdf"), file("locked.pdf")});
    EXPECT_EQ(TextRecognizer::textOf({file("locked.pdf")}), "");
    EXPECT_EQ(TextRecognizer::textOf({truncatedCopy(file("doc.pdf"), file("cut.pdf"), 0.4)}).contains("Page"),
              false);
}

TEST_F(TextRecognizerTest, AHugePageIsReadWithinThePixelCap) {
    textPdf(file("poster.pdf"), {"Poster"}, {14'400, 14'400});
    QSize rendered;
    ASSERT_TRUE(
        pdfwork::renderPages(file("poster.pdf"), 20, [&](int, int, QImage page) { rendered = page.size(); }));
    EXPECT_GT(rendered.width(), 0);
    EXPECT_LE(double(rendered.width()) * rendered.height(), pdfwork::kMaxRenderPixels);
    EXPECT_NO_FATAL_FAILURE(TextRecognizer::textOf({file("poster.pdf")}));
}

// Pictures that are clearly legible but not black on white: one line of text over a grey
// gradient, and a screenshot of ordinary desktop text (a dark top bar with light text, a window's
// sentence in small UI type).
TEST_F(TextRecognizerTest, TextOverAGradientAndScreenTextAreRead) {
    QImage gradient(800, 600, QImage::Format_RGB32);
    {
        QPainter painter(&gradient);
        QLinearGradient fill(0, 0, 0, 600);
        fill.setColorAt(0, QColor(200, 200, 200));
        fill.setColorAt(1, QColor(100, 100, 100));
        painter.fillRect(gradient.rect(), fill);
        QFont font("DejaVu Sans");
        font.setPixelSize(40);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QPointF(60, 320), "Meet me at the harbour at noon");
    }
    gradient.save(file("gradient.png"));
    EXPECT_EQ(TextRecognizer::textOf({file("gradient.png")}), "Meet me at the harbour at noon");

    QImage screen(1920, 1080, QImage::Format_RGB32);
    screen.fill(QColor(0xf6, 0xf5, 0xf4));
    {
        QPainter painter(&screen);
        painter.fillRect(0, 0, 1920, 32, Qt::black);
        QFont bar("DejaVu Sans");
        bar.setPixelSize(14);
        bar.setBold(true);
        painter.setFont(bar);
        painter.setPen(Qt::white);
        painter.drawText(QPointF(16, 21), "Activities");
        painter.drawText(QPointF(930, 21), "Fri 10:42");
        painter.fillRect(200, 120, 1500, 800, Qt::white);
        QFont body("DejaVu Sans");
        body.setPixelSize(14);
        painter.setFont(body);
        painter.setPen(QColor(0x24, 0x24, 0x24));
        painter.drawText(QPointF(240, 180), "The harbour ferry leaves at seven from the north pier");
    }
    screen.save(file("screen.png"));
    const QString text = TextRecognizer::textOf({file("screen.png")});
    EXPECT_TRUE(text.contains("Activities")) << text.toStdString();
    EXPECT_TRUE(text.contains("10:42")) << text.toStdString();
    EXPECT_TRUE(text.contains("The harbour ferry leaves at seven from the north pier")) << text.toStdString();
}

TEST_F(TextRecognizerTest, MissingLanguageDataReadsNothing) {
    const QByteArray saved = qgetenv("TESSDATA_PREFIX");
    const QString empty = path(test::makeTempDir("tessdata"));
    qputenv("TESSDATA_PREFIX", QFile::encodeName(empty));
    textImage(file("invoice.png"), "Invoice 4711");
    EXPECT_EQ(TextRecognizer::languageFile(), QDir(empty).filePath("eng.traineddata"));
    EXPECT_EQ(TextRecognizer::textOf({file("invoice.png")}), "");
    if (saved.isEmpty())
        qunsetenv("TESSDATA_PREFIX");
    else
        qputenv("TESSDATA_PREFIX", saved);
}
