#include "TestEnv.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <gtest/gtest.h>

namespace {
int run(const QStringList& arguments, QString* errors = nullptr) {
    QProcess process;
    process.start(QStringLiteral(KIVRO_TUK_RENDER), arguments);
    EXPECT_TRUE(process.waitForFinished(60000));
    if (errors)
        *errors = QString::fromUtf8(process.readAllStandardError());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}
} // namespace

TEST(TukRenderTest, WritesOnePngWithEveryOption) {
    const QString out = QString::fromStdString((kivro::test::makeTempDir() / "tuk.png").string());
    ASSERT_EQ(run({"--character",    "classic",   "--mood", "typing", "--seed", "42",  "--hat",  "crown",
                   "--skin",         "mint-chip", "--size", "96",     "--time", "2.5", "--boot", "1",
                   "--anticipating", "--typed",   "12",     "--heat", "0.7",    "-o",  out}),
              0);
    const QImage image(out);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(96, 96));
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0) << "the pet on a transparent ground";
}

TEST(TukRenderTest, SheetHasEveryCharacterInEveryMood) {
    const QString out = QString::fromStdString((kivro::test::makeTempDir() / "sheet.png").string());
    ASSERT_EQ(run({"--sheet", "--size", "64", "-o", out}), 0);
    const QImage image(out);
    EXPECT_EQ(image.width(), 17 * 64);
    EXPECT_EQ(image.height(), 3 * (64 + 14));
}

TEST(TukRenderTest, CardIsA1080SquareOnTheDarkCard) {
    const QString out = QString::fromStdString((kivro::test::makeTempDir() / "card.png").string());
    ASSERT_EQ(run({"--card", "--name", "Biscuit", "--level", "12", "--seed", "7", "-o", out}), 0);
    const QImage image(out);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(1080, 1080));
    EXPECT_EQ(image.pixelColor(2, 1077), QColor(11, 11, 14)) << "the card's corner is its dark ground";
}

TEST(TukRenderTest, BadOptionsExitWith2) {
    const QString out = QString::fromStdString((kivro::test::makeTempDir() / "no.png").string());
    for (const QStringList& bad :
         {QStringList{"--mood", "grumpy"}, QStringList{"--size", "-3"}, QStringList{"--seed", "x"},
          QStringList{"--hat", "fez"}, QStringList{"--skin", "/no/such.tukskin"}, QStringList{"--wings"},
          QStringList{"stray"}, QStringList{"--time", "nan"}, QStringList{"--card", "--level", "0"}}) {
        QString errors;
        EXPECT_EQ(run(bad + QStringList{"-o", out}, &errors), 2) << bad.join(' ').toStdString();
        EXPECT_TRUE(errors.startsWith("tuk-render: ")) << errors.toStdString();
    }
    EXPECT_FALSE(QFile::exists(out));
}
