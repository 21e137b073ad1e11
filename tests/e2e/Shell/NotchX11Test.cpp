#include "tests/platform/Linux/X11Driver.h"

#include "Kivro/App/ShelfPlug.h"
#include "Kivro/Base/AppActions.h"
#include "Kivro/Base/HUDModel.h"
#include "Kivro/Base/HotKey.h"
#include "Kivro/Base/KivroKey.h"
#include "Kivro/Base/NotchState.h"
#include "Kivro/Base/NotchStatus.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Kit/IconButton.h"
#include "Kivro/Kit/NotchPanel.h"
#include "Kivro/Pet/PetBinding.h"
#include "Kivro/Pet/PetModel.h"
#include "Kivro/Pet/SkinLibrary.h"
#include "Kivro/Pet/TukView.h"
#include "Kivro/Platform/linux/X11Connection.h"
#include "Kivro/Platform/linux/X11WindowSystem.h"
#include "Kivro/Shelf/Basket.h"
#include "Kivro/Shelf/ShelfModel.h"
#include "Kivro/Shell/NotchController.h"
#include "Kivro/Shell/NotchView.h"
#include "Kivro/Shell/NotchWindow.h"
#include "Kivro/Shell/TabBar.h"

#include "RectText.h"
#include "RunningKivro.h"
#include "TestEnv.h"

#include <QDrag>
#include <QElapsedTimer>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainterPathStroker>
#include <QSignalSpy>
#include <QTimer>
#include <QToolTip>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <functional>

using namespace kivro;
using namespace kivro::test;

namespace {
// The notch on the rig's 1920 × 1080 display, which has no top panel: a pill from x 884 to 1036,
// y 0 to 30; expanded from x 680 to 1240, y 0 to 222.
class NotchOnX11 : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(driver.ok());
        ASSERT_TRUE(driver.waitForWindowManager());
        driver.move(960, 800);
        controller = std::make_unique<NotchController>(NotchEnvironment{settings, hud, status, actions});
        controller->start();
        ASSERT_EQ(controller->windows().size(), 1u);
        window = controller->windows().begin()->second.get();
        ASSERT_TRUE(waitUntil([&] { return window->panel().isVisible(); }));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window->panel()));
        QTest::qWait(100);
    }
    bool expanded() const { return window->state().expanded(); }

    X11Driver driver;
    Settings settings{testHome() / "settings.json"};
    HUDModel hud;
    NotchStatus status;
    AppActions actions;
    std::unique_ptr<NotchController> controller;
    NotchWindow* window = nullptr;
};

class ClickRecorder final : public QWidget {
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

class KeyOnX11 : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(driver.ok());
        actions.runWriteAction = [this] { ++writes; };
        actions.beginEditSession = [this] { ++edits; };
    }

    X11Driver driver;
    Settings settings{testHome() / "settings.json"};
    AppActions actions;
    HUDModel hud;
    int writes = 0;
    int edits = 0;
};
} // namespace

// The root window's background, painted grey for as long as it lives.
class GreyRoot {
public:
    static constexpr std::uint32_t grey = 0x808080;
    explicit GreyRoot(X11Driver& driver) : m_driver(driver) { paint(grey); }
    ~GreyRoot() { paint(0); }

private:
    void paint(std::uint32_t pixel) {
        xcb_connection_t* c = m_driver.connection();
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        xcb_change_window_attributes(c, root, XCB_CW_BACK_PIXEL, &pixel);
        xcb_clear_area(c, 1, root, 0, 0, 0, 0);
        m_driver.sync();
    }
    X11Driver& m_driver;
};

// Where the screen over `panel`'s whole window and `margin` around it differs from what
// `expectOnlyTheShapeCovers` wants.
struct Misses {
    int outside = -1;
    int inside = -1;
    QPoint firstOutside{-1, -1};
    QSize frame;
    bool none() const { return outside == 0 && inside == 0; }
};

Misses misses(X11Driver& driver, const QWidget& panelWindow, const QPainterPath& drawn,
              std::uint32_t background, int margin) {
    const QRect panel = panelWindow.geometry();
    const QRect frame = panel.adjusted(-margin, -margin, margin, margin).intersected(QRect(0, 0, 1920, 1080));
    const QPainterPath shape = drawn.translated(panel.topLeft() - frame.topLeft());
    QPainterPathStroker stroker;
    stroker.setWidth(4);
    const QPainterPath edge = stroker.createStroke(shape);
    const std::vector<std::uint32_t> pixels = driver.screenPixels(frame);
    Misses found;
    found.frame = frame.size();
    if (pixels.size() != static_cast<size_t>(frame.width() * frame.height()))
        return found;
    found.outside = found.inside = 0;
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x) {
            const QPointF centre(x + 0.5, y + 0.5);
            if (edge.contains(centre))
                continue;
            const std::uint32_t pixel = pixels[static_cast<size_t>(y * frame.width() + x)];
            const bool inside = shape.contains(centre);
            if (!inside && pixel != background) {
                ++found.outside;
                if (found.firstOutside.x() < 0)
                    found.firstOutside = QPoint(x, y);
            }
            if (inside && pixel == background)
                ++found.inside;
        }
    }
    return found;
}

// Over `panel`'s whole window and `margin` around it on the screen: the desktop's `background`
// everywhere off `drawn` (in the panel's coordinates), the panel inside it, once it has painted.
// Pixels within 2 of the outline are left out (anti-aliasing).
void expectOnlyTheShapeCovers(X11Driver& driver, const QWidget& panelWindow, const QPainterPath& drawn,
                              std::uint32_t background = GreyRoot::grey, int margin = 0) {
    Misses found;
    waitUntil([&] { return (found = misses(driver, panelWindow, drawn, background, margin)).none(); });
    EXPECT_EQ(found.outside, 0) << "first at " << found.firstOutside.x() << "," << found.firstOutside.y()
                                << " of " << found.frame.width() << "x" << found.frame.height();
    EXPECT_EQ(found.inside, 0);
}

// The notch's drawn shape over its window.
void expectOnlyTheShapeCovers(X11Driver& driver, NotchWindow& window,
                              std::uint32_t background = GreyRoot::grey, int margin = 0) {
    expectOnlyTheShapeCovers(
        driver, window.panel(),
        window.view().shapePath().translated(window.view().mapTo(&window.panel(), QPoint())), background,
        margin);
}

TEST_F(NotchOnX11, WithoutACompositorOnlyTheShapeCoversTheScreen) {
    ASSERT_FALSE(Platform::windowSystem().isCompositing());
    GreyRoot root(driver);
    QTest::qWait(300);
    {
        SCOPED_TRACE("collapsed");
        expectOnlyTheShapeCovers(driver, *window);
    }
    controller->open(NotchTab::home, false);
    ASSERT_TRUE(waitUntil([&] { return !window->view().isAnimating(); }));
    QTest::qWait(300);
    {
        SCOPED_TRACE("expanded");
        expectOnlyTheShapeCovers(driver, *window);
    }
    controller->collapseAll();
    ASSERT_TRUE(waitUntil([&] { return !window->view().isAnimating(); }));
    QTest::qWait(300);
    {
        SCOPED_TRACE("collapsed again");
        expectOnlyTheShapeCovers(driver, *window);
    }
}

// A compositor of the desktop, running for as long as the object lives.
class Compositor {
public:
    explicit Compositor(const QString& command) {
        QStringList arguments = command.split(' ');
        m_process.start(arguments.takeFirst(), arguments);
    }
    ~Compositor() {
        m_process.terminate();
        if (!m_process.waitForFinished(3000))
            m_process.kill();
        m_process.waitForFinished(3000);
    }
    bool waitUntilRunning() {
        return m_process.waitForStarted(5000) &&
               waitUntil([] { return Platform::windowSystem().isCompositing(); }, 5000);
    }

private:
    QProcess m_process;
};

class NotchUnderACompositor : public ::testing::TestWithParam<const char*> {};

// Compositors shadow windows, and a shadow under the panel's whole, mostly transparent canvas
// would show as a dark box (or its outline) around the pill for as long as the notch is there.
TEST_P(NotchUnderACompositor, ShowsNothingBesideItsShape) {
    X11Driver driver;
    ASSERT_TRUE(driver.ok());
    ASSERT_TRUE(driver.waitForWindowManager());
    driver.move(960, 800);
    Compositor compositor(QString::fromUtf8(GetParam()));
    ASSERT_TRUE(compositor.waitUntilRunning()) << GetParam();
    Settings settings{testHome() / "settings.json"};
    HUDModel hud;
    NotchStatus status;
    AppActions actions;
    NotchController controller({settings, hud, status, actions});
    controller.start();
    ASSERT_EQ(controller.windows().size(), 1u);
    NotchWindow& window = *controller.windows().begin()->second;
    ASSERT_TRUE(waitUntil([&] { return window.panel().isVisible(); }));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window.panel()));
    QTest::qWait(600);
    // What the compositor paints where no window is, far from the notch; a shadow may reach past
    // the window's edges.
    const std::vector<std::uint32_t> desktop = driver.screenPixels(QRect(40, 1000, 1, 1));
    ASSERT_EQ(desktop.size(), 1u);
    expectOnlyTheShapeCovers(driver, window, desktop.front(), 40);
}

INSTANTIATE_TEST_SUITE_P(Compositors, NotchUnderACompositor,
                         ::testing::Values("xcompmgr -c", "picom -c --backend xrender"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param, std::strcspn(info.param, " "));
                         });

// The top 30 rows of the screen around the notch, as grabbed while it opens and closes.
struct NotchFrame {
    static constexpr int kLeft = 560;
    static constexpr int kWidth = 800;
    static constexpr int kRows = 30;
    static constexpr int kCentre = 960;
    // Where the collapsed pet sits: 12 in from the 152-wide pill's left end, 26 square.
    static constexpr int kPetLeft = kCentre - 76 + 12;

    double at = 0; // seconds since the pointer moved
    // The stretches along the second row that are not the desktop, each [left, right).
    std::vector<std::pair<int, int>> runs;
    // Bright pixels (the pet, the status dot, the tab bar) inside the bar, 4 in from its ends.
    int content = 0;
    // Bright pixels where the collapsed pet sits.
    int pet = 0;

    int width() const { return runs.size() == 1 ? runs[0].second - runs[0].first : 0; }
    std::string describe() const {
        std::string text = "at " + std::to_string(static_cast<int>(at * 1000)) + " ms: runs";
        for (const auto& [left, right] : runs)
            text += " [" + std::to_string(left) + "," + std::to_string(right) + ")";
        return text + ", content " + std::to_string(content) + ", pet " + std::to_string(pet);
    }

    static NotchFrame read(const std::vector<std::uint32_t>& pixels, std::uint32_t desktop) {
        NotchFrame frame;
        if (pixels.size() != static_cast<size_t>(kWidth * kRows))
            return frame;
        auto channels = [](std::uint32_t p) {
            return std::array<int, 3>{int(p >> 16 & 0xff), int(p >> 8 & 0xff), int(p & 0xff)};
        };
        const auto back = channels(desktop);
        auto differs = [&](std::uint32_t p) {
            const auto c = channels(p);
            for (int i = 0; i < 3; ++i)
                if (std::abs(c[i] - back[i]) > 40)
                    return true;
            return false;
        };
        auto bright = [&](std::uint32_t p) {
            const auto c = channels(p);
            return differs(p) && std::max({c[0], c[1], c[2]}) >= 70;
        };
        auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y * kWidth + x - kLeft)]; };
        int start = -1;
        for (int x = kLeft; x <= kLeft + kWidth; ++x) {
            const bool in = x < kLeft + kWidth && differs(at(x, 1));
            if (in && start < 0)
                start = x;
            if (!in && start >= 0) {
                // A stray pixel or two of anti-aliasing is no notch.
                if (x - start > 2)
                    frame.runs.emplace_back(start, x);
                start = -1;
            }
        }
        for (const auto& [left, right] : frame.runs)
            for (int y = 4; y < 26; ++y)
                for (int x = left + 4; x < right - 4; ++x)
                    frame.content += bright(at(x, y));
        for (int y = 2; y < 28; ++y)
            for (int x = kPetLeft; x < kPetLeft + 26; ++x)
                frame.pet += bright(at(x, y));
        return frame;
    }
};

class HoverFrames : public ::testing::TestWithParam<const char*> {};

// Every frame the screen shows while the pointer opens the app's notch and leaves it again is one
// notch, centred where it belongs, with something in it: the pet (in its place while the bar is
// still collapsed) or the open panel's tabs, never an empty bar, a second notch or none.
TEST_P(HoverFrames, EveryFrameShowsOneNotchWithItsContent) {
    X11Driver driver;
    ASSERT_TRUE(driver.ok());
    ASSERT_TRUE(driver.waitForWindowManager());
    driver.move(960, 800);
    GreyRoot root(driver);
    std::unique_ptr<Compositor> compositor;
    if (*GetParam()) {
        compositor = std::make_unique<Compositor>(QString::fromUtf8(GetParam()));
        ASSERT_TRUE(compositor->waitUntilRunning()) << GetParam();
    }
    test::RunningKivro app({"--no-onboarding"}, test::RunningKivro::environment(false));
    const QRect top(NotchFrame::kLeft, 0, NotchFrame::kWidth, NotchFrame::kRows);
    std::uint32_t desktop = 0;
    auto grab = [&] { return NotchFrame::read(driver.screenPixels(top), desktop); };
    auto collapsedWithPet = [](const NotchFrame& f) {
        return f.width() > 0 && f.width() <= 160 && f.pet >= 20;
    };
    // What the compositor paints where no window is.
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto far = driver.screenPixels(QRect(40, 1000, 1, 1));
            desktop = far.empty() ? 0 : far.front();
            return collapsedWithPet(grab());
        },
        60000))
        << grab().describe() << "\n"
        << app.stderrText().toStdString();

    // Grabs frame after frame from the pointer's move until `rests` holds for 15 frames running.
    auto watch = [&](QPoint to, const std::function<bool(const NotchFrame&)>& rests) {
        std::vector<NotchFrame> frames;
        QElapsedTimer clock;
        driver.move(to.x(), to.y());
        clock.start();
        int resting = 0;
        while (resting < 15 && clock.elapsed() < 20000) {
            NotchFrame frame = grab();
            frame.at = clock.elapsed() / 1000.0;
            const bool same = !frames.empty() && frame.runs == frames.back().runs;
            resting = rests(frame) && same ? resting + 1 : 0;
            frames.push_back(std::move(frame));
        }
        EXPECT_EQ(resting, 15) << "the notch did not come to rest: " << frames.back().describe();
        return frames;
    };
    for (int hover = 0; hover < 3; ++hover) {
        SCOPED_TRACE("hover " + std::to_string(hover + 1));
        for (const bool opening : {true, false}) {
            SCOPED_TRACE(opening ? "opening" : "closing");
            const auto frames =
                opening ? watch({960, 15},
                                [](const NotchFrame& f) { return f.width() >= 500 && f.content >= 20; })
                        : watch({960, 700}, collapsedWithPet);
            int bad = 0;
            for (const NotchFrame& frame : frames) {
                const bool one = frame.runs.size() == 1;
                const bool centred = one && std::abs(frame.runs[0].first + frame.runs[0].second -
                                                     2 * NotchFrame::kCentre) <= 6;
                const bool filled = frame.content >= 20;
                const bool petInPlace = frame.width() > 160 || frame.pet >= 20;
                if (!(one && centred && filled && petInPlace) && bad++ < 5)
                    ADD_FAILURE() << "frame " << &frame - frames.data() << " of " << frames.size() << ", "
                                  << frame.describe();
            }
            EXPECT_EQ(bad, 0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Desktops, HoverFrames,
                         ::testing::Values("", "xcompmgr -c", "picom -c --backend xrender"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return *info.param ? std::string(info.param, std::strcspn(info.param, " "))
                                                : std::string("noCompositor");
                         });

// The basket the user summons by shaking a drag is a rounded card, not the black box of its window.
class BasketOnX11 : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(driver.ok());
        ASSERT_TRUE(driver.waitForWindowManager());
        driver.move(960, 900);
    }
    // Shows the basket above (960, 600) and waits until it is on screen.
    QWidget* shown() {
        basket->show(QPointF(960, 600));
        QWidget* panel = basket->panel();
        if (!panel || !QTest::qWaitForWindowExposed(panel))
            return nullptr;
        QTest::qWait(300);
        return panel;
    }

    X11Driver driver;
    Settings settings{testHome() / "settings.json"};
    HUDModel hud;
    NotchStatus status;
    AppActions actions;
    PetModel pet{settings, hud};
    SkinLibrary skins{makeTempDir("skins"), pet, hud};
    ShelfModel shelf{settings, status, hud, actions};
    std::unique_ptr<Basket> basket{makeBasket(settings, shelf, pet, skins)};
};

TEST_F(BasketOnX11, WithoutACompositorOnlyItsCardCoversTheScreen) {
    ASSERT_FALSE(Platform::windowSystem().isCompositing());
    GreyRoot root(driver);
    QWidget* panel = shown();
    ASSERT_TRUE(panel);
    expectOnlyTheShapeCovers(driver, *panel, BasketView::cardShape(panel->size()));
}

class BasketUnderACompositor : public BasketOnX11, public ::testing::WithParamInterface<const char*> {};

// Under a compositor the card's soft shadow is blended and its window's corners show the desktop.
TEST_P(BasketUnderACompositor, ShowsTheDesktopAtItsCorners) {
    Compositor compositor(QString::fromUtf8(GetParam()));
    ASSERT_TRUE(compositor.waitUntilRunning()) << GetParam();
    QWidget* panel = shown();
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->mask().isEmpty());
    const std::vector<std::uint32_t> desktop = driver.screenPixels(QRect(40, 1000, 1, 1));
    ASSERT_EQ(desktop.size(), 1u);
    const QRect frame = panel->geometry();
    for (const QPoint corner : {frame.topLeft(), frame.topRight(), frame.bottomLeft(), frame.bottomRight()}) {
        const std::vector<std::uint32_t> pixel = driver.screenPixels(QRect(corner, QSize(1, 1)));
        ASSERT_EQ(pixel.size(), 1u);
        EXPECT_EQ(pixel.front(), desktop.front()) << corner.x() << "," << corner.y();
    }
}

INSTANTIATE_TEST_SUITE_P(Compositors, BasketUnderACompositor,
                         ::testing::Values("xcompmgr -c", "picom -c --backend xrender"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param, std::strcspn(info.param, " "));
                         });

// A bar along the top of the screen that reserves `height` for itself, as a desktop's top panel does.
class TopPanel {
public:
    TopPanel(X11Driver& driver, std::uint32_t height) : m_driver(driver) {
        xcb_connection_t* c = driver.connection();
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        m_window = xcb_generate_id(c);
        const std::uint32_t black = screen->black_pixel;
        xcb_create_window(c, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, screen->width_in_pixels,
                          static_cast<std::uint16_t>(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen->root_visual, XCB_CW_BACK_PIXEL, &black);
        const xcb_atom_t dock = driver.atom("_NET_WM_WINDOW_TYPE_DOCK");
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, m_window, driver.atom("_NET_WM_WINDOW_TYPE"),
                            XCB_ATOM_ATOM, 32, 1, &dock);
        // left, right, top, bottom, then the start and end of each edge's span.
        const std::uint32_t strut[12] = {0, 0, height, 0, 0, 0, 0, 0, 0, screen->width_in_pixels - 1u, 0, 0};
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, m_window, driver.atom("_NET_WM_STRUT_PARTIAL"),
                            XCB_ATOM_CARDINAL, 32, 12, strut);
        xcb_map_window(c, m_window);
        driver.sync();
    }
    ~TopPanel() {
        xcb_destroy_window(m_driver.connection(), m_window);
        m_driver.sync();
    }

private:
    X11Driver& m_driver;
    xcb_window_t m_window = 0;
};

// Where the panel's window is on the screen, as the X server has it.
QRect onScreen(X11Driver& driver, NotchWindow& window) {
    xcb_connection_t* c = driver.connection();
    const auto id = static_cast<xcb_window_t>(window.panel().winId());
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr), &std::free);
    std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> origin(
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, id, root, 0, 0), nullptr),
        &std::free);
    if (!geometry || !origin)
        return {};
    return QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
}

TEST_F(NotchOnX11, SitsFlushAgainstTheTopOrJustBelowATopPanel) {
    EXPECT_EQ(onScreen(driver, *window), QRect(884, 0, 152, 30));
    {
        TopPanel bar(driver, 40);
        EXPECT_TRUE(waitUntil([&] { return onScreen(driver, *window).top() == 40; }, 5000))
            << onScreen(driver, *window).top();
    }
    EXPECT_TRUE(waitUntil([&] { return onScreen(driver, *window).top() == 0; }, 5000))
        << onScreen(driver, *window).top();
}

// The window is only as large as what is drawn (no compositor: no shadow), at rest and after every
// move, on the X server as well as in Qt.
TEST_F(NotchOnX11, TheWindowIsOnlyAsLargeAsWhatIsDrawn) {
    ASSERT_FALSE(Platform::windowSystem().isCompositing());
    struct Step {
        const char* name;
        std::function<void()> change;
        QRect drawn;
    };
    const Step steps[] = {
        {"collapsed", [] {}, QRect(884, 0, 152, 30)},
        {"expanded", [&] { controller->open(NotchTab::home, false); }, QRect(680, 0, 560, 222)},
        {"collapsed again", [&] { controller->collapseAll(); }, QRect(884, 0, 152, 30)},
        {"with a HUD",
         [&] {
             hud.show({"speaker.wave.2.fill", 0.5, std::nullopt, std::nullopt}, 60);
         },
         QRect(848, 0, 224, 30)},
        {"the HUD gone", [&] { hud.hideNow(); }, QRect(884, 0, 152, 30)},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        EXPECT_TRUE(waitUntil([&] { return onScreen(driver, *window) == step.drawn; }))
            << ::testing::PrintToString(onScreen(driver, *window));
        EXPECT_EQ(window->panel().geometry(), step.drawn);
    }
}

// A window holding one file that starts dragging it when pressed, as a file manager would. While
// the drag runs, `during` drives the pointer.
class FileDragSource final : public QWidget {
public:
    QUrl file;
    std::function<void()> during;
    Qt::DropAction result = Qt::IgnoreAction;

protected:
    void mousePressEvent(QMouseEvent*) override {
        auto* data = new QMimeData;
        data->setUrls({file});
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        QTimer::singleShot(50, this, [this] { during(); });
        result = drag->exec(Qt::CopyAction);
    }
};

TEST_F(NotchOnX11, DraggingAFileOverThePillTargetsItAndDropsTheURL) {
    const std::filesystem::path path = testHome() / "dragged file.txt";
    { std::ofstream(path) << "hello"; }
    QList<QUrl> dropped;
    actions.acceptDrop = [&](const QList<QUrl>& urls) { dropped = urls; };
    QSignalSpy targeted(&window->state(), &NotchState::dropTargetedChanged);

    FileDragSource source;
    source.file = QUrl::fromLocalFile(QString::fromStdString(path.string()));
    source.setWindowFlag(Qt::FramelessWindowHint);
    source.setGeometry(200, 400, 200, 200);
    source.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&source));
    QTest::qWait(200);
    bool sawShelf = false;
    source.during = [&] {
        for (int step = 0; step <= 20; ++step) {
            driver.move(300 + (960 - 300) * step / 20, 500 + (15 - 500) * step / 20);
            QTest::qWait(30);
        }
        // Hover a moment over the pill so the notch hears of the drag.
        for (int i = 0; i < 10; ++i) {
            driver.move(960 + (i % 2), 15);
            QTest::qWait(50);
        }
        sawShelf = window->state().tab() == NotchTab::shelf && window->state().dropTargeted();
        driver.button(false);
    };
    driver.move(300, 500);
    QTest::qWait(100);
    driver.button(true);
    ASSERT_TRUE(waitUntil([&] { return !dropped.isEmpty(); }, 5000));
    EXPECT_TRUE(sawShelf);
    EXPECT_GE(targeted.count(), 2) << "targeted while over the notch, cleared by the drop";
    EXPECT_FALSE(window->state().dropTargeted());
    EXPECT_EQ(dropped, QList<QUrl>{source.file});
    EXPECT_EQ(source.result, Qt::CopyAction) << "the drop is reported as taken";
    actions.acceptDrop = nullptr;
}

// The collapsed notch with the app's pet in its wing, on the real clock.
class PetInTheNotchOnX11 : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(driver.ok());
        ASSERT_TRUE(driver.waitForWindowManager());
        driver.move(960, 800);
        controller = std::make_unique<NotchController>(NotchEnvironment{settings, hud, status, actions});
        controller->pages().setPet([this](QWidget* parent) { return makeWingPet(pet, skins, parent); });
        controller->start();
        ASSERT_EQ(controller->windows().size(), 1u);
        window = controller->windows().begin()->second.get();
        ASSERT_TRUE(waitUntil([&] { return window->panel().isVisible(); }));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window->panel()));
    }
    // The pet's square as the screen shows it.
    std::vector<std::uint32_t> petOnScreen() {
        QWidget* view = window->view().pet();
        return driver.screenPixels(QRect(view->mapToGlobal(QPoint()), view->size()));
    }

    X11Driver driver;
    Settings settings{testHome() / "settings.json"};
    HUDModel hud;
    NotchStatus status;
    AppActions actions;
    PetModel pet{settings, hud};
    SkinLibrary skins{makeTempDir("skins"), pet, hud};
    std::unique_ptr<NotchController> controller;
    NotchWindow* window = nullptr;
};

// While nothing happens the notch draws only the pet's own moments, and those it still draws: the
// pet blinks on screen (its eyes close and open again within seconds), and a new mood shows at once.
TEST_F(PetInTheNotchOnX11, ThePetBlinksAndShowsANewMoodOnScreen) {
    ASSERT_TRUE(waitUntil([&] { return !petOnScreen().empty(); }));
    std::vector<std::vector<std::uint32_t>> seen{petOnScreen()};
    // A blink comes every 4.3 s: two changes of the picture (closing, opening) within two periods.
    int changes = 0;
    EXPECT_TRUE(waitUntil(
        [&] {
            std::vector<std::uint32_t> now = petOnScreen();
            if (now != seen.back()) {
                ++changes;
                seen.push_back(std::move(now));
            }
            return changes >= 2;
        },
        10000))
        << changes << " changes of the pet's picture";

    // A busy machine makes the pet sweat (a fresh pet in a hat's season celebrates the hat first).
    const Mood calm = pet.mood();
    pet.send(MascotSignal::cpuLoad(0.99));
    ASSERT_NE(pet.mood(), calm);
    EXPECT_TRUE(waitUntil(
        [&] {
            const std::vector<std::uint32_t> now = petOnScreen();
            return std::find(seen.begin(), seen.end(), now) == seen.end();
        },
        5000))
        << "the pet looks " << toString(pet.mood()) << " as it did " << toString(calm);
}

TEST_F(NotchOnX11, HoverExpandsAndLeavingCollapses) {
    driver.move(960, 15);
    ASSERT_TRUE(waitUntil([&] { return expanded(); }));
    EXPECT_FALSE(window->isSticky());
    driver.move(960, 700);
    EXPECT_TRUE(waitUntil([&] { return !expanded(); }));
}

TEST_F(NotchOnX11, ItsIconButtonsShowTheirTooltipsThoughThePanelIsNeverActive) {
    controller->open(NotchTab::home, false);
    ASSERT_TRUE(waitUntil([&] { return !window->view().isAnimating(); }));
    QTest::qWait(200);
    ASSERT_FALSE(window->panel().isActiveWindow());
    for (QAbstractButton* button : {window->view().tabBar()->button(NotchTab::chat),
                                    static_cast<QAbstractButton*>(window->view().settingsButton())}) {
        const QPoint centre = button->mapToGlobal(button->rect().center());
        driver.move(centre.x() - 2, centre.y());
        driver.move(centre.x(), centre.y());
        EXPECT_TRUE(
            waitUntil([&] { return QToolTip::isVisible() && QToolTip::text() == button->toolTip(); }, 4000))
            << button->toolTip().toStdString();
    }
}

TEST_F(NotchOnX11, AClickOutsideCollapsesAnOpenedNotch) {
    controller->open(NotchTab::agents, false);
    ASSERT_TRUE(expanded());
    driver.click(960, 200); // inside the expanded shape
    QTest::qWait(200);
    EXPECT_TRUE(expanded());
    driver.click(200, 700);
    EXPECT_TRUE(waitUntil([&] { return !expanded(); }));
}

TEST_F(NotchOnX11, AClickBesideTheBarReachesTheWindowBelow) {
    ClickRecorder below;
    below.setWindowFlag(Qt::FramelessWindowHint);
    below.setGeometry(600, 0, 720, 400);
    below.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&below));
    window->panel().raise();
    QTest::qWait(200);

    driver.click(700, 15); // inside the panel's canvas, beside the pill
    EXPECT_TRUE(waitUntil([&] { return below.presses == 1; }));
    EXPECT_FALSE(expanded());
}

TEST_F(NotchOnX11, AFullScreenProgramHidesTheNotchUntilItIsGone) {
    {
        FullScreenClient client;
        ASSERT_TRUE(waitUntil([&] { return !window->panel().isVisible(); }, 5000));
    }
    EXPECT_TRUE(waitUntil([&] { return window->panel().isVisible(); }, 5000));
}

TEST_F(NotchOnX11, TakesTheKeyboardOnlyWhenAskedAndGivesItBack) {
    X11WindowSystem& windows = static_cast<X11WindowSystem&>(Platform::windowSystem());
    FullScreenClient other(true);
    ASSERT_TRUE(waitUntil(
        [&] {
            auto active = windows.activeWindow();
            return active && driver.pidOf(static_cast<xcb_window_t>(*active)) == other.pid();
        },
        5000));
    const auto previous = *windows.activeWindow();

    // Hovering open does not take the keyboard.
    driver.move(960, 15);
    ASSERT_TRUE(waitUntil([&] { return expanded(); }));
    QTest::qWait(200);
    EXPECT_EQ(windows.activeWindow(), previous);
    driver.move(960, 700);
    ASSERT_TRUE(waitUntil([&] { return !expanded(); }));

    controller->open(NotchTab::clipboard, true);
    ASSERT_TRUE(waitUntil([&] { return windows.isPanelFocused(&window->panel()); }, 5000));
    controller->collapseAll();
    EXPECT_TRUE(waitUntil([&] { return windows.activeWindow() == previous; }, 5000));
}

TEST_F(KeyOnX11, ARightAltTapIsATap) {
    KivroKey key(settings, actions, hud);
    key.apply();
    ASSERT_TRUE(key.isInstalled());
    driver.tap(keysym::altR);
    EXPECT_TRUE(waitUntil([&] { return writes == 1; }));
    QTest::qWait(400);
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(edits, 0);
}

TEST_F(KeyOnX11, RightAltThenALetterIsNoTap) {
    KivroKey key(settings, actions, hud);
    key.apply();
    driver.key(keysym::altR, true);
    driver.tap(keysym::a);
    driver.key(keysym::altR, false);
    QTest::qWait(600);
    EXPECT_EQ(writes, 0);
    EXPECT_EQ(edits, 0);
}

TEST_F(KeyOnX11, ControlAltGRunsTheWriteActionOncePerPress) {
    HotKeyTable table;
    ASSERT_TRUE(table.add(HotKey::kWriteChord, 2, [this] { ++writes; }));
    driver.chord({keysym::controlL, keysym::altL}, keysym::g);
    ASSERT_TRUE(waitUntil([&] { return writes == 1; }));
    driver.chord({keysym::controlL, keysym::altL}, keysym::g);
    ASSERT_TRUE(waitUntil([&] { return writes == 2; }));
    QTest::qWait(200);
    EXPECT_EQ(writes, 2);
}

TEST_F(KeyOnX11, AChordAnotherProgramHoldsIsLeftOutAndTheOtherWorks) {
    const std::uint16_t super = X11Connection::shared()->modifierMaskFor({keysym::superL});
    ASSERT_TRUE(driver.grab(XCB_MOD_MASK_SHIFT | super, keysym::space));
    HotKeyTable table;
    EXPECT_FALSE(table.add(HotKey::kClipboardChord, 1, [] {}));
    ASSERT_TRUE(table.add(HotKey::kWriteChord, 2, [this] { ++writes; }));
    driver.chord({keysym::controlL, keysym::altL}, keysym::g);
    EXPECT_TRUE(waitUntil([&] { return writes == 1; }));
}
