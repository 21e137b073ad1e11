#include "tests/platform/Linux/X11Driver.h"

#include "RectText.h"
#include "RunningKivro.h"
#include "SeatInput.h"
#include "TestEnv.h"

#include <QElapsedTimer>
#include <QProcess>
#include <algorithm>
#include <gtest/gtest.h>

using namespace kivro;

namespace {
// On the headless desktop's 1920 × 1080 screen without a top bar: the collapsed pill, the expanded
// panel, and all the notch's canvas around them (the expanded panel, its shadow and margin).
const QRect kPill(884, 0, 152, 30);
const QRect kExpanded(680, 0, 560, 222);
const QRect kCanvas(642, 0, 636, 262);

// A native GTK 4 window maximized under the notch, of 24 × 12 buttons of 80 × 90 that each say
// when they are clicked.
class ButtonGrid {
public:
    static constexpr int kColumns = 24;
    static constexpr int kRows = 12;

    ButtonGrid() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("GDK_BACKEND", "wayland");
        m_process.setProcessEnvironment(env);
        m_process.start(GTK4_GRID_PROGRAM, {QString::number(kColumns), QString::number(kRows)});
    }
    ~ButtonGrid() {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
    // Once it is maximized and drawn.
    bool waitUntilReady() {
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            const QByteArray line = nextLine(std::max(0, 120000 - int(waited.elapsed())));
            if (line.isEmpty() || line == "ready 1920 1080")
                return !line.isEmpty();
        }
    }
    // What a click at `point` should make it say.
    static QByteArray clickAt(QPoint point) {
        return "clicked " + QByteArray::number(point.x() / (1920 / kColumns)) + " " +
               QByteArray::number(point.y() / (1080 / kRows));
    }
    // Whether `point` is at least 3 pixels from the edges of the button it is on.
    static bool wellInsideAButton(QPoint point) {
        const int x = point.x() % (1920 / kColumns);
        const int y = point.y() % (1080 / kRows);
        return x >= 3 && x < 1920 / kColumns - 3 && y >= 3 && y < 1080 / kRows - 3;
    }
    // The next line it says within `ms`; empty when none.
    QByteArray nextLine(int ms) {
        QElapsedTimer timer;
        timer.start();
        while (!m_process.canReadLine()) {
            if (timer.elapsed() > ms || m_process.state() == QProcess::NotRunning)
                return {};
            m_process.waitForReadyRead(50);
        }
        return m_process.readLine().trimmed();
    }
    QString errors() { return QString::fromUtf8(m_process.readAllStandardError()); }

private:
    QProcess m_process;
};

// Kivro running with its notch shown, as an X11 window on XWayland.
class NotchInWayland : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(seat.ok());
        ASSERT_TRUE(driver.ok());
        ASSERT_TRUE(driver.waitForWindowManager());
        ASSERT_TRUE(seat.moveTo(960, 600));
        ASSERT_TRUE(kivro.waitFor("launch:done")) << kivro.stderrText().toStdString();
        ASSERT_TRUE(grid.waitUntilReady()) << grid.errors().toStdString();
        // The window may take a moment after its first frame before it answers clicks.
        ASSERT_TRUE(test::waitUntil(
            [&] {
                return seat.click(200, 700) && grid.nextLine(300) == ButtonGrid::clickAt({200, 700});
            },
            60000));
        ASSERT_TRUE(notchIs(kPill)) << notchText();
    }
    // The notch's one window becomes `wanted`; a loaded machine may take its time.
    bool notchIs(const QRect& wanted, int ms = 60000) {
        const auto pid = static_cast<std::uint32_t>(kivro.pid());
        return test::waitUntil([&] { return (m_shown = driver.shownWindowsOf(pid, false)) == QList{wanted}; },
                               ms);
    }
    std::string notchText() const { return "the notch's windows: " + ::testing::PrintToString(m_shown); }

    test::SeatInput seat;
    test::X11Driver driver;
    test::RunningKivro kivro;
    ButtonGrid grid;

private:
    QList<QRect> m_shown;
};
} // namespace

// The desktop hands a click over a native window to whichever window covers that point, whatever
// its input region: a window as large as the notch's canvas would take every click around the pill.
TEST_F(NotchInWayland, ClicksAroundThePillReachTheMaximizedNativeWindowBelow) {
    QStringList missed;
    int clicks = 0;
    for (int y = kCanvas.top() + 4; y < kCanvas.bottom(); y += 23) {
        for (int x = kCanvas.left() + 4; x < kCanvas.right(); x += 37) {
            const QPoint point(x, y);
            if (kPill.adjusted(-1, -1, 1, 1).contains(point) || !ButtonGrid::wellInsideAButton(point))
                continue;
            ++clicks;
            ASSERT_TRUE(seat.click(x, y));
            // A line left over from an earlier click (one the grid said late) is not this click's.
            const QByteArray wanted = ButtonGrid::clickAt(point);
            QElapsedTimer waited;
            waited.start();
            QByteArray said;
            do
                said = grid.nextLine(std::max(0, 30000 - int(waited.elapsed())));
            while (!said.isEmpty() && said != wanted);
            if (said != wanted)
                missed << QStringLiteral("%1,%2").arg(x).arg(y);
        }
    }
    EXPECT_GT(clicks, 100);
    EXPECT_TRUE(missed.isEmpty()) << missed.size() << " of " << clicks
                                  << " missed: " << missed.join(", ").toStdString();
    EXPECT_TRUE(notchIs(kPill, 1000)) << "no click opened the notch; " << notchText();
}

// The pill itself is the notch's: hovering it opens the notch, whose window then grows to the
// expanded panel (its shadow around it under the desktop's compositor), and shrinks back once the
// pointer has left.
TEST_F(NotchInWayland, HoveringThePillOpensTheNotch) {
    ASSERT_TRUE(seat.moveTo(960, 15));
    const auto pid = static_cast<std::uint32_t>(kivro.pid());
    QList<QRect> shown;
    EXPECT_TRUE(test::waitUntil(
        [&] {
            shown = driver.shownWindowsOf(pid, false);
            return shown.size() == 1 && shown.first().contains(kExpanded) && kCanvas.contains(shown.first());
        },
        60000));
    ASSERT_TRUE(seat.moveTo(960, 700));
    EXPECT_TRUE(notchIs(kPill)) << "leaving closes it again; " << notchText();
}
