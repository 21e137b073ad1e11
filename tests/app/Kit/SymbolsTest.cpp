#include "Kivro/Kit/Symbols.h"

#include <QDir>
#include <QFile>
#include <QIcon>
#include <gtest/gtest.h>

using namespace kivro;

namespace {
QImage drawn(const QString& symbol) {
    return Symbols::pixmap(symbol, 16, Qt::white).toImage();
}

int inkedPixels(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += qAlpha(image.pixel(x, y)) > 0;
    return n;
}

// The search paths and theme of the icon loader, put back when the test ends.
class NoIconTheme {
public:
    NoIconTheme()
        : m_paths(QIcon::themeSearchPaths()), m_theme(QIcon::themeName()),
          m_fallback(QIcon::fallbackThemeName()) {
        QIcon::setThemeSearchPaths({});
        QIcon::setThemeName(QStringLiteral("none"));
        QIcon::setFallbackThemeName(QStringLiteral("none"));
    }
    ~NoIconTheme() {
        QIcon::setThemeSearchPaths(m_paths);
        QIcon::setThemeName(m_theme);
        QIcon::setFallbackThemeName(m_fallback);
    }

private:
    QStringList m_paths;
    QString m_theme;
    QString m_fallback;
};
} // namespace

TEST(Symbols, EveryCatalogueEntryDrawsMoreThanTheDot) {
    const QImage dot = drawn(QStringLiteral("no.such.symbol"));
    const QStringList names = Symbols::catalogue();
    EXPECT_GE(names.size(), 110);
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QImage image = drawn(name);
        EXPECT_NE(image, dot);
        EXPECT_GT(inkedPixels(image), 12);
    }
}

TEST(Symbols, BundledEntriesNeedNoIconTheme) {
    NoIconTheme none;
    const QImage dot = drawn(QStringLiteral("no.such.symbol"));
    int bundled = 0;
    for (const QString& name : Symbols::catalogue()) {
        if (!Symbols::isBundled(name))
            continue;
        ++bundled;
        SCOPED_TRACE(name.toStdString());
        EXPECT_NE(drawn(name), dot);
    }
    EXPECT_GT(bundled, 20);
    // A theme entry with no theme falls back to the dot rather than to nothing.
    EXPECT_EQ(drawn(QStringLiteral("house.fill")), dot);
}

TEST(Symbols, EveryBundledFileIsCataloguedAndTheOtherWayRound) {
    const QStringList files = QDir(QStringLiteral(":/kivro/symbols")).entryList({QStringLiteral("*.svg")});
    QStringList bundled;
    for (const QString& name : Symbols::catalogue())
        if (Symbols::isBundled(name))
            bundled << name + QStringLiteral(".svg");
    bundled.sort();
    QStringList sorted = files;
    sorted.sort();
    EXPECT_EQ(sorted, bundled);
}

TEST(Symbols, AnUnknownNameIsADotInTheGivenColour) {
    const QImage dot =
        Symbols::pixmap(QStringLiteral("definitely.not.here"), 20, QColor("#A6F25C")).toImage();
    EXPECT_EQ(dot.pixelColor(10, 10), QColor("#A6F25C"));
    EXPECT_EQ(qAlpha(dot.pixel(1, 1)), 0);
    EXPECT_TRUE(Symbols::icon(QStringLiteral("definitely.not.here")).isNull());
}
