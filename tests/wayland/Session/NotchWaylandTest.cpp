#include "Kivro/Base/SettingKeys.h"
#include "Kivro/Base/Settings.h"
#include "tests/platform/Linux/X11Driver.h"

#include "Gtk4Fields.h"
#include "RectText.h"
#include "RunningKivro.h"
#include "SeatInput.h"
#include "TestEnv.h"

#include <QElapsedTimer>
#include <QProcess>
#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace kivro;

namespace {
// On the headless desktop's 1920 × 1080 screen, below its top bar if it has one (GNOME Shell's):
// the collapsed pill, the expanded panel, and all the notch's canvas around them (the expanded
// panel, its shadow and margin).
const QRect kPill(884, 0, 152, 30);
const QRect kExpanded(680, 0, 560, 222);
const QRect kCanvas(642, 0, 636, 262);

// A native GTK 4 window maximized under the notch, of 24 × 12 buttons that each say when they are
// clicked; it fills the screen below the desktop's top bar.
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
    // Once it is maximized and drawn, across the whole width and down to the screen's bottom.
    bool waitUntilReady() {
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            const QByteArray line = nextLine(std::max(0, 120000 - int(waited.elapsed())));
            if (line.isEmpty())
                return false;
            const QList<QByteArray> ready = line.split(' ');
            if (ready.size() != 3 || ready[0] != "ready" || ready[1] != "1920")
                continue;
            m_height = ready[2].toInt();
            return m_height > 540 && m_height <= 1080;
        }
    }
    // The height of the desktop's top bar above it.
    int top() const { return 1080 - m_height; }
    // What a click at `point` should make it say.
    QByteArray clickAt(QPoint point) const {
        return "clicked " + QByteArray::number(point.x() * kColumns / 1920) + " " +
               QByteArray::number((point.y() - top()) * kRows / m_height);
    }
    // Whether `point` is at least 3 pixels from the edges of the button it is on.
    bool wellInsideAButton(QPoint point) const {
        const double width = 1920.0 / kColumns, height = double(m_height) / kRows;
        const double x = std::fmod(point.x(), width), y = std::fmod(point.y() - top(), height);
        return point.y() >= top() && x >= 3 && x < width - 3 && y >= 3 && y < height - 3;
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
    int m_height = 1080;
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
                return seat.click(200, 700) && grid.nextLine(300) == grid.clickAt({200, 700});
            },
            60000));
        pill = kPill.translated(0, grid.top());
        expanded = kExpanded.translated(0, grid.top());
        canvas = kCanvas.translated(0, grid.top());
        ASSERT_TRUE(notchIs(pill)) << notchText();
    }
    // Escape, pressed again as a user would while what it should close is still there: a loaded
    // desktop may hand the keyboard to the notch or its menu a moment after it shows.
    bool escapeCloses(const std::function<bool()>& closed) {
        constexpr uint kEscape = 0xff1b;
        for (int attempt = 0; attempt < 6; ++attempt) {
            seat.tap(kEscape);
            if (test::waitUntil(closed, 10000))
                return true;
        }
        return false;
    }
    // The notch's one window becomes `wanted`; a loaded machine may take its time.
    bool notchIs(const QRect& wanted, int ms = 60000) { return notchOfIs(kivro, wanted, ms); }
    bool notchOfIs(test::RunningKivro& program, const QRect& wanted, int ms = 60000) {
        const auto pid = static_cast<std::uint32_t>(program.pid());
        return test::waitUntil([&] { return (m_shown = driver.shownWindowsOf(pid, false)) == QList{wanted}; },
                               ms);
    }
    // Clicks all over the notch's canvas but on the pill: each must reach the native window below.
    // Says which missed; a few misses end it, as each waits long for a loaded machine.
    void expectClicksAroundThePillReachTheGrid() {
        QStringList missed;
        int clicks = 0;
        for (int y = canvas.top() + 4; y < canvas.bottom() && missed.size() < 3; y += 23) {
            for (int x = canvas.left() + 4; x < canvas.right() && missed.size() < 3; x += 37) {
                const QPoint point(x, y);
                if (pill.adjusted(-1, -1, 1, 1).contains(point) || !grid.wellInsideAButton(point))
                    continue;
                ++clicks;
                ASSERT_TRUE(seat.click(x, y));
                // A line left over from an earlier click (one the grid said late) is not this click's.
                const QByteArray wanted = grid.clickAt(point);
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
        if (missed.isEmpty())
            EXPECT_GT(clicks, 100);
        EXPECT_TRUE(missed.isEmpty())
            << missed.size() << " of " << clicks << " missed: " << missed.join(", ").toStdString();
    }
    // Clicks on the pill once XWayland sees the pointer there: the desktop may hand a click that
    // follows a move at once to the window the pointer came from.
    bool clickOnThePill(int button = test::SeatInput::kLeftButton) {
        // A place XWayland cannot have kept from an earlier test.
        const QPoint at = pill.center() + QPoint(-17, 3);
        return seat.moveTo(at.x(), at.y()) && test::waitUntil([&] { return xPointer() == at; }, 60000) &&
               seat.clickHere(button);
    }
    QPoint xPointer() {
        xcb_connection_t* c = driver.connection();
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        auto* reply = xcb_query_pointer_reply(c, xcb_query_pointer(c, root), nullptr);
        const QPoint at = reply ? QPoint(reply->root_x, reply->root_y) : QPoint(-1, -1);
        std::free(reply);
        return at;
    }
    std::string notchText() const { return "the notch's windows: " + ::testing::PrintToString(m_shown); }

    test::SeatInput seat;
    test::X11Driver driver;
    test::RunningKivro kivro;
    ButtonGrid grid;
    // Where the notch is on this desktop.
    QRect pill, expanded, canvas;

private:
    QList<QRect> m_shown;
};
} // namespace

// The desktop hands a click over a native window to whichever window covers that point, whatever
// its input region: a window as large as the notch's canvas would take every click around the pill.
TEST_F(NotchInWayland, ClicksAroundThePillReachTheMaximizedNativeWindowBelow) {
    expectClicksAroundThePillReachTheGrid();
    EXPECT_TRUE(notchIs(pill, 1000)) << "no click opened the notch; " << notchText();
}

// XWayland keeps the pointer where it last saw it over an X11 window, and a window shown there later
// is told the pointer came in although it is over a native window: a notch started then (the app
// started again, at login) stays the pill, and the native window below keeps its clicks.
TEST_F(NotchInWayland, ANotchShownWhereXWaylandLastSawThePointerStaysThePill) {
    // XWayland last sees the pointer over the pill, before it goes down onto the native window.
    ASSERT_TRUE(seat.moveTo(960, pill.center().y()));
    const auto pid = static_cast<std::uint32_t>(kivro.pid());
    ASSERT_TRUE(test::waitUntil([&] { return driver.shownWindowsOf(pid, false).value(0).contains(expanded); },
                                60000));
    ASSERT_TRUE(seat.moveTo(960, 700));
    ASSERT_TRUE(notchIs(pill)) << notchText();
    ASSERT_TRUE(kivro.stop());

    test::RunningKivro again;
    ASSERT_TRUE(again.waitFor("launch:done")) << again.stderrText().toStdString();
    ASSERT_TRUE(notchOfIs(again, pill)) << notchText();
    expectClicksAroundThePillReachTheGrid();
    EXPECT_TRUE(notchOfIs(again, pill, 1000)) << "it stays the pill; " << notchText();
}

// A notch opened by a click stays open when the pointer leaves; a click into another app closes it,
// a native window's too, which gets the click, and so does Escape.
TEST_F(NotchInWayland, ANotchOpenedByAClickClosesOnAClickIntoANativeWindowAndOnEscape) {
    ASSERT_TRUE(kivro.stop());
    {
        // Opened by the click alone, not by the pointer resting on the pill before it.
        Settings settings(test::testHome() / ".config/Kivro/settings.json");
        settings.set(Keys::notchExpandOnHover, false);
    }
    test::RunningKivro again;
    ASSERT_TRUE(again.waitFor("launch:done")) << again.stderrText().toStdString();
    ASSERT_TRUE(notchOfIs(again, pill)) << notchText();
    const auto pid = static_cast<std::uint32_t>(again.pid());
    const auto openByClick = [&] {
        return clickOnThePill() &&
               test::waitUntil([&] { return driver.shownWindowsOf(pid, false).value(0).contains(expanded); },
                               60000);
    };
    // The seat has its keyboard from its first key on: a lone Shift, before the notch opens.
    constexpr uint kShift = 0xffe1;
    seat.tap(kShift);
    ASSERT_TRUE(openByClick()) << again.stderrText().toStdString();
    ASSERT_TRUE(seat.click(200, 700));
    EXPECT_EQ(grid.nextLine(60000), grid.clickAt({200, 700}));
    EXPECT_TRUE(notchOfIs(again, pill)) << "a click into the native window closes it; " << notchText();

    ASSERT_TRUE(openByClick());
    EXPECT_TRUE(escapeCloses([&] { return notchOfIs(again, pill, 0); }))
        << "Escape closes it; " << notchText();
}

// The pill itself is the notch's: hovering it opens the notch, whose window then grows to the
// expanded panel (its shadow around it under the desktop's compositor), and shrinks back once the
// pointer has left.
TEST_F(NotchInWayland, HoveringThePillOpensTheNotch) {
    ASSERT_TRUE(seat.moveTo(960, pill.center().y()));
    const auto pid = static_cast<std::uint32_t>(kivro.pid());
    QList<QRect> shown;
    EXPECT_TRUE(test::waitUntil(
        [&] {
            shown = driver.shownWindowsOf(pid, false);
            return shown.size() == 1 && shown.first().contains(expanded) && canvas.contains(shown.first());
        },
        60000));
    ASSERT_TRUE(seat.moveTo(960, 700));
    EXPECT_TRUE(notchIs(pill)) << "leaving closes it again; " << notchText();
}

// The notch's right-click menu, the app's one menu on a desktop without a tray, closes as menus do:
// on a click into another app's window, which gets the click, and on Escape.
TEST_F(NotchInWayland, TheNotchsMenuClosesOnAClickIntoANativeWindowAndOnEscape) {
    const auto pid = static_cast<std::uint32_t>(kivro.pid());
    const auto menuShown = [&] { return !driver.shownWindowsOf(pid, true).isEmpty(); };
    // A loaded desktop may lose a click or take seconds to show the menu: clicked again, as a user
    // would, once a while has passed with no menu (a click while it is about to show would land on it).
    const auto openMenu = [&] {
        for (int attempt = 0; attempt < 6; ++attempt) {
            if (!clickOnThePill(test::SeatInput::kRightButton))
                return false;
            if (test::waitUntil(menuShown, 10000))
                return true;
        }
        return false;
    };
    // The seat has its keyboard from its first key on: a lone Shift, before any menu.
    constexpr uint kShift = 0xffe1;
    seat.tap(kShift);
    ASSERT_TRUE(openMenu()) << kivro.stderrText().toStdString();
    ASSERT_TRUE(seat.click(200, 700));
    EXPECT_EQ(grid.nextLine(60000), grid.clickAt({200, 700}));
    EXPECT_TRUE(test::waitUntil([&] { return !menuShown(); }, 60000)) << "a click elsewhere closes it";

    ASSERT_TRUE(openMenu());
    EXPECT_TRUE(escapeCloses([&] { return !menuShown(); })) << "Escape closes it";
}

// The notch and its menu take the keyboard while open (Escape closes them); once closed, what the user
// types reaches the native app they were typing into, which the notch cannot activate itself.
class KeyboardAfterTheNotch : public NotchInWayland {
protected:
    void SetUp() override {
        NotchInWayland::SetUp();
        ASSERT_TRUE(kivro.stop());
        {
            Settings settings(test::testHome() / ".config/Kivro/settings.json");
            settings.set(Keys::notchExpandOnHover, false);
        }
        // The app the user types into comes in front of the grid; what they type arrives, before the
        // notch is opened at all.
        fields = std::make_unique<test::Gtk4Fields>("Notes", "Note");
        ASSERT_TRUE(test::waitUntil([&] { return seat.tap('a'), fields->field().endsWith('a'); }, 60000));
        again = std::make_unique<test::RunningKivro>();
        ASSERT_TRUE(again->waitFor("launch:done")) << again->stderrText().toStdString();
        ASSERT_TRUE(notchOfIs(*again, pill)) << notchText();
    }
    // A key not typed before: the 'a's tapped until one arrived may still be arriving.
    bool typingReachesTheField(uint keysym) {
        seat.tap(keysym);
        return test::waitUntil([&] { return fields->field().endsWith(QChar(char16_t(keysym))); }, 60000);
    }
    std::uint32_t pid() { return static_cast<std::uint32_t>(again->pid()); }

    std::unique_ptr<test::Gtk4Fields> fields;
    std::unique_ptr<test::RunningKivro> again;
};

TEST_F(KeyboardAfterTheNotch, TheKeyboardIsBackInTheNativeAppOnceTheNotchCloses) {
    ASSERT_TRUE(clickOnThePill());
    ASSERT_TRUE(test::waitUntil(
        [&] { return driver.shownWindowsOf(pid(), false).value(0).contains(expanded); }, 60000));
    ASSERT_TRUE(escapeCloses([&] { return notchOfIs(*again, pill, 0); })) << notchText();
    EXPECT_TRUE(typingReachesTheField('b')) << "after the notch: " << fields->field().toStdString();
}

TEST_F(KeyboardAfterTheNotch, TheKeyboardIsBackInTheNativeAppOnceTheMenuCloses) {
    const auto menuShown = [&] { return !driver.shownWindowsOf(pid(), true).isEmpty(); };
    ASSERT_TRUE(clickOnThePill(test::SeatInput::kRightButton));
    ASSERT_TRUE(test::waitUntil(menuShown, 60000));
    ASSERT_TRUE(escapeCloses([&] { return !menuShown(); }));
    EXPECT_TRUE(typingReachesTheField('c')) << "after the menu: " << fields->field().toStdString() << "\n"
                                            << again->stderrText().toStdString();
}
