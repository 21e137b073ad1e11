#include "Kivro/Kit/Symbols.h"
#include "Kivro/Kit/IconButton.h"
#include "Kivro/Kit/SymbolImage.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <cmath>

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

// How much of a white symbol covers each pixel, 0 to 255, whether drawn on transparency or on black.
int coverage(const QImage& image, int x, int y) {
    return qRed(image.pixel(x, y));
}
QImage premultiplied(const QImage& image) {
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The smallest rectangle holding every pixel a white symbol covers at least a quarter of.
QRect inkBounds(const QImage& picture) {
    const QImage image = premultiplied(picture);
    QRect ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (coverage(image, x, y) >= 64)
                ink |= QRect(x, y, 1, 1);
    return ink;
}

// The mean difference in coverage, out of 255, between two pictures of a white symbol over the
// pixels either covers.
double inkDifference(const QImage& first, const QImage& second) {
    const QImage a = premultiplied(first), b = premultiplied(second);
    double sum = 0;
    int inked = 0;
    for (int y = 0; y < std::min(a.height(), b.height()); ++y)
        for (int x = 0; x < std::min(a.width(), b.width()); ++x) {
            const int inA = coverage(a, x, y), inB = coverage(b, x, y);
            if (inA == 0 && inB == 0)
                continue;
            sum += std::abs(inA - inB);
            ++inked;
        }
    return inked ? sum / inked : 0;
}

// The icon a symbol comes from, drawn straight at `side` device pixels: what its square must show.
QImage iconAt(const QString& symbol, int side) {
    QImage square(side, side, QImage::Format_ARGB32_Premultiplied);
    square.fill(Qt::transparent);
    const QImage icon = Symbols::icon(symbol).pixmap(QSize(side, side), 1.0).toImage();
    const QImage fitted = icon.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPainter painter(&square);
    painter.drawImage((side - fitted.width()) / 2, (side - fitted.height()) / 2, fitted);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(square.rect(), Qt::white);
    return square;
}

// The screens' ratios a user meets, whole and fractional.
const double kRatios[] = {1, 1.25, 1.5, 1.75, 2};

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

// A picture made at one ratio and shown at another covers a corner of its square, or fills it
// blurred. Each run checks the ratios a user meets; one run of this program has a screen of ratio
// 1, another five screens from 1 to 2, where the application's own ratio is 2 on every one of them.
TEST(Symbols, EachFillsItsSquareAtEveryRatio) {
    for (const double ratio : kRatios) {
        for (const QString& name : Symbols::catalogue()) {
            SCOPED_TRACE(name.toStdString() + " at " + std::to_string(ratio));
            const QImage image = Symbols::pixmap(name, 16, Qt::white, ratio).toImage();
            const int side = static_cast<int>(std::ceil(16 * ratio));
            ASSERT_EQ(image.size(), QSize(side, side));
            EXPECT_EQ(image.devicePixelRatio(), ratio);
            // As much of the square as the icon covers, where it covers it.
            const QRect ink = inkBounds(image), expected = inkBounds(iconAt(name, side));
            EXPECT_NEAR(ink.width(), expected.width(), 1);
            EXPECT_NEAR(ink.height(), expected.height(), 1);
            EXPECT_NEAR(ink.center().x(), expected.center().x(), 1);
            EXPECT_NEAR(ink.center().y(), expected.center().y(), 1);
        }
    }
}

TEST(Symbols, ATintedIconIsMadeAtTheRatioItIsAskedFor) {
    const QIcon icon = Symbols::tinted(QStringLiteral("house.fill"), 16, Qt::white);
    for (const double ratio : kRatios) {
        SCOPED_TRACE(ratio);
        const QPixmap made = icon.pixmap(QSize(16, 16), ratio);
        EXPECT_EQ(made.devicePixelRatio(), ratio);
        EXPECT_EQ(made.toImage(),
                  Symbols::pixmap(QStringLiteral("house.fill"), 16, Qt::white, ratio).toImage());
        // In a larger box it keeps its own size, centred.
        const QImage boxed = icon.pixmap(QSize(24, 24), ratio).toImage();
        const QRect ink = inkBounds(boxed);
        EXPECT_EQ(ink.size(), inkBounds(made.toImage()).size());
        EXPECT_NEAR(QRectF(ink).center().x(), boxed.width() / 2.0, 1.5);
    }
}

namespace {
// A black window of three widgets showing a white symbol, put on `screen`.
struct SymbolWindow {
    explicit SymbolWindow(QScreen* screen) {
        QPalette black = window.palette();
        black.setColor(QPalette::Window, Qt::black);
        black.setColor(QPalette::Button, Qt::black);
        window.setPalette(black);
        window.setAutoFillBackground(true);
        window.move(screen->geometry().topLeft() + QPoint(40, 40));
        image = new SymbolImage(QStringLiteral("house.fill"), 16, Qt::white, &window);
        image->setGeometry(0, 0, 16, 16);
        button = new IconButton(QStringLiteral("house.fill"), QStringLiteral("Home"), 16, Qt::white, &window);
        button->move(30, 0);
        tool = new QToolButton(&window);
        tool->setIcon(Symbols::tinted(QStringLiteral("house.fill"), 16, Qt::white));
        tool->setIconSize(QSize(16, 16));
        tool->setAutoRaise(true);
        tool->setGeometry(80, 0, 28, 28);
        window.resize(120, 40);
        window.show();
    }

    QWidget window;
    SymbolImage* image;
    IconButton* button;
    QToolButton* tool;
};

// The symbol as each widget of `w` shows it is the one made at `ratio`: as large, in place, as sharp.
void expectMadeAt(SymbolWindow& w, double ratio) {
    ASSERT_EQ(w.window.devicePixelRatio(), ratio);
    const QImage made = Symbols::pixmap(QStringLiteral("house.fill"), 16, Qt::white, ratio).toImage();
    const QRect madeInk = inkBounds(made);
    for (QWidget* widget : std::initializer_list<QWidget*>{w.image, w.button, w.tool}) {
        SCOPED_TRACE(widget->metaObject()->className());
        const QImage shown = widget->grab().toImage();
        EXPECT_EQ(shown.devicePixelRatio(), ratio);
        const QRect ink = inkBounds(shown);
        EXPECT_NEAR(ink.width(), madeInk.width(), 1);
        EXPECT_NEAR(ink.height(), madeInk.height(), 1);
        // Centred in the widget (the symbol image) or in its button.
        EXPECT_NEAR(QRectF(ink).center().x(), shown.width() / 2.0, 1.5);
    }
    // Drawn 1:1 from a picture made at this ratio, not scaled from one made at another.
    EXPECT_LT(inkDifference(w.image->grab().toImage(), made), 8);
}
} // namespace

TEST(SymbolsOnScreens, AWidgetDrawsItsSymbolAtTheRatioOfItsScreenAndAgainWhenMoved) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (QScreen* screen : screens) {
        SCOPED_TRACE(screen->name().toStdString());
        SymbolWindow w(screen);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.window));
        expectMadeAt(w, screen->devicePixelRatio());
    }
    if (screens.size() < 2)
        return;
    // Shown first on the first screen, then moved to the last.
    SymbolWindow w(screens.first());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.window));
    w.window.move(screens.last()->geometry().topLeft() + QPoint(40, 40));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.window.screen() == screens.last(); }));
    expectMadeAt(w, screens.last()->devicePixelRatio());
}
