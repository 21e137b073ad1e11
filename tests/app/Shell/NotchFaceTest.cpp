#include "FakeDesktop.h"
#include "Kivro/App/AppParts.h"
#include "Kivro/App/Features.h"
#include "Kivro/Base/NotchPages.h"
#include "Kivro/Chat/ChatPanel.h"
#include "Kivro/Shell/NotchController.h"

#include "Kivro/Base/AppActions.h"
#include "Kivro/Base/HUDModel.h"
#include "Kivro/Base/NotchState.h"
#include "Kivro/Base/NotchStatus.h"
#include "Kivro/Base/SettingKeys.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Kit/IconButton.h"
#include "Kivro/Kit/NotchPanel.h"
#include "Kivro/Kit/Palette.h"
#include "Kivro/Kit/SymbolImage.h"
#include "Kivro/Pet/TukView.h"
#include "Kivro/Platform/fake/FakeMotion.h"
#include "Kivro/Shell/HUDReadout.h"
#include "Kivro/Shell/NotchSpace.h"
#include "Kivro/Shell/NotchView.h"
#include "Kivro/Shell/NotchWindow.h"
#include "Kivro/Shell/StatusWing.h"
#include "Kivro/Shell/TabBar.h"
#include "KivroCore/Notch/NotchGeometry.h"

#include "Contrast.h"
#include "RectText.h"
#include "TestEnv.h"

#include <QAbstractAnimation>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSet>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QVariantAnimation>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace kivro;

namespace {
constexpr double kBottom = 1080;

// Qt's animations, moved a frame at a time by the test instead of by the wall clock, for as long as
// it lives: a loaded machine that runs late cannot jump a move from its first frame to its last.
class SteppedAnimations final : public QAnimationDriver {
public:
    SteppedAnimations() { install(); }
    ~SteppedAnimations() override { uninstall(); }
    qint64 elapsed() const override { return m_now; }
    void step(int ms) {
        // Qt starts a new animation's timers from the event loop.
        QCoreApplication::processEvents();
        m_now += ms;
        advance();
    }

private:
    qint64 m_now = 0;
};

// The box of the drawn (not fully transparent) pixels in `image`.
QRect opaqueBox(const QImage& image) {
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                box |= QRect(x, y, 1, 1);
    return box;
}

bool near(QColor a, QColor b, int tolerance = 40) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// One notch view on the rig's 1920 × 1080 display without a camera housing (wing 64).
class NotchFaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        desktop = test::FakeDesktop::install();
        auto m = std::make_unique<FakeMotion>();
        motion = m.get();
        Platform::setMotion(std::move(m));
        ScreenMetrics metrics;
        metrics.frame = NotchSpace::fromQt(QRectF(0, 0, 1920, 1080), kBottom);
        metrics.visibleFrame = metrics.frame;
        state.setGeometry(NotchGeometry(metrics, 64));
        // Every tab with the page the app gives it.
        controller = std::make_unique<NotchController>(env);
        features = std::make_unique<Features>(app, *controller);
        features->addNotchPages(pages);
        view = std::make_unique<NotchView>(state, env, &pages);
        const Size canvas = state.geometry().canvas();
        view->resize(static_cast<int>(canvas.width), static_cast<int>(canvas.height));
        view->show();
        QTest::qWait(20);
    }
    void TearDown() override { view.reset(); }

    void settle() {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !view->isAnimating(); }, 60000));
    }
    void settleWidth(int width) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return opaqueBox(grab()).width() == width; }, 60000))
            << "width " << opaqueBox(grab()).width();
    }
    QImage grab() const { return view->grab().toImage().convertToFormat(QImage::Format_ARGB32); }
    void showHUD(HUDModel::HUD message) { hud.show(message, 60); }
    // The colour most of the leading symbol is drawn in.
    QColor symbolColour() const { return view->leadingSymbol()->color(); }

    test::FakeDesktop desktop;
    FakeMotion* motion = nullptr;
    Settings settings{test::makeTempDir("notch-face") / "settings.json"};
    HUDModel hud;
    NotchStatus status;
    AppActions actions;
    const NotchEnvironment env{settings, hud, status, actions};
    AppParts app{test::makeTempDir("notch-face-app") / "settings.json"};
    NotchState state;
    NotchPages pages;
    std::unique_ptr<NotchController> controller;
    std::unique_ptr<Features> features;
    std::unique_ptr<NotchView> view;
};
} // namespace

TEST_F(NotchFaceTest, ThePillIsAnOutlinedRoundedBoxThatAHUDWidensBy72) {
    const QImage pill = grab();
    const QRect box = opaqueBox(pill);
    EXPECT_EQ(box.size(), QSize(152, 30));
    EXPECT_EQ(box.top(), 0);
    EXPECT_EQ(qAlpha(pill.pixel(box.left(), box.bottom())), 0) << "a rounded corner";
    EXPECT_EQ(qAlpha(pill.pixel(box.right(), box.top())), 0);
    const QColor edge = pill.pixelColor(box.center().x(), box.bottom());
    const QColor inside = pill.pixelColor(box.center().x(), box.bottom() - 3);
    EXPECT_EQ(inside, QColor(Qt::black));
    EXPECT_GT(edge.red(), 10) << "the 1-pt border over black";
    EXPECT_EQ(view->pet()->side(), 30);

    showHUD({"speaker.wave.2.fill", 0.5, std::nullopt, std::nullopt});
    settleWidth(224);
    EXPECT_EQ(opaqueBox(grab()).height(), 30);
    hud.hideNow();
    settleWidth(152);
}

TEST_F(NotchFaceTest, ALongLabelWidensThePillSoFarThenEndsInAnEllipsisWithTheWholeInItsTooltip) {
    const struct {
        const char* label;
        int width;
        bool whole;
    } cases[] = {{"Level 3", 224, true},
                 {"Turn on Kivro AI in Settings", 0, true},
                 {"Call Mum about the tickets for Saturday's concert before Friday", 372, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        showHUD({"bell.fill", std::nullopt, QString(c.label), std::nullopt});
        HUDReadout* readout = view->readout();
        if (c.width)
            settleWidth(c.width);
        else
            EXPECT_TRUE(QTest::qWaitFor([&] { return readout->shownLabel() == QString(c.label); }, 60000));
        const QRect box = opaqueBox(grab());
        EXPECT_GE(box.width(), 224);
        const QRect shown(readout->mapTo(view.get(), QPoint()), readout->size());
        EXPECT_TRUE(box.contains(shown)) << "the label stays inside the pill";
        if (c.whole) {
            EXPECT_EQ(readout->shownLabel(), QString(c.label));
            EXPECT_TRUE(readout->toolTip().isEmpty());
        } else {
            EXPECT_TRUE(readout->shownLabel().endsWith(QChar(0x2026))) << readout->shownLabel().toStdString();
            EXPECT_TRUE(readout->toolTip().contains(QString(c.label).toHtmlEscaped()));
        }
    }
    hud.hideNow();
    settleWidth(152);
}

// A label that needs more room than the HUD before it is shown whole once the bar has slid to its
// width: the readout follows the bar as it widens, not only where the slide started.
TEST_F(NotchFaceTest, TheReadoutFollowsTheBarAsItWidensForALongerLabel) {
    SteppedAnimations frames;
    const auto run = [&] {
        for (int i = 0; i < 300; ++i)
            frames.step(16);
    };
    showHUD({"bell.fill", std::nullopt, QStringLiteral("Level 3"), std::nullopt});
    run();
    const QString label = QStringLiteral("Turn on Kivro AI in Settings");
    showHUD({"bell.fill", std::nullopt, label, std::nullopt});
    run();
    EXPECT_EQ(view->readout()->shownLabel(), label);
    EXPECT_TRUE(view->readout()->toolTip().isEmpty());
    hud.hideNow();
}

TEST_F(NotchFaceTest, ANewDisplaysSizesAreReachedGraduallyFromWhatWasShown) {
    NotchGeometry wider = state.geometry();
    wider.wing += 40;
    state.setGeometry(wider);
    EXPECT_EQ(opaqueBox(grab()).width(), 152) << "the shape starts from what was shown";
    settleWidth(232);
}

// The notch's window shows only the view's shown area: no frame of a move is drawn beyond it, it
// changes at most as the move starts and as it ends, and at rest it is what is drawn (under a
// compositor the expanded shadow too: 18 to each side and 28 below).
TEST_F(NotchFaceTest, EveryFrameIsDrawnInsideTheShownAreaWhichRestsOnTheShape) {
    const auto moving = [&] {
        for (const auto* animation : view->findChildren<QVariantAnimation*>(Qt::FindDirectChildrenOnly))
            if (animation->state() == QAbstractAnimation::Running)
                return true;
        return false;
    };
    NotchGeometry wider = state.geometry();
    wider.wing += 40;
    struct Move {
        const char* name;
        bool compositing;
        std::function<void()> start;
        QRect atRest;
    };
    const Move moves[] = {
        {"expanding", true, [&] { state.setExpanded(true); }, QRect(20, 0, 596, 250)},
        {"collapsing", true, [&] { state.setExpanded(false); }, QRect(242, 0, 152, 30)},
        {"expanding without a compositor", false, [&] { state.setExpanded(true); }, QRect(38, 0, 560, 222)},
        {"collapsing without a compositor", false, [&] { state.setExpanded(false); }, QRect(242, 0, 152, 30)},
        {"a HUD", true,
         [&] {
             showHUD({"speaker.wave.2.fill", 0.5, std::nullopt, std::nullopt});
         },
         QRect(206, 0, 224, 30)},
        {"the HUD gone", true, [&] { hud.hideNow(); }, QRect(242, 0, 152, 30)},
        {"a wider display", true, [&] { state.setGeometry(wider); }, QRect(202, 0, 232, 30)},
    };
    QSignalSpy changes(view.get(), &NotchView::shownAreaChanged);
    SteppedAnimations animations;
    for (const Move& move : moves) {
        SCOPED_TRACE(move.name);
        desktop.windows->compositing = move.compositing;
        changes.clear();
        move.start();
        ASSERT_TRUE(moving());
        int frames = 0;
        while (moving()) {
            ASSERT_LT(frames, 500) << "a move that never ends";
            const QRect drawn = opaqueBox(grab());
            ++frames;
            EXPECT_TRUE(view->shownArea().contains(drawn)) << "frame " << frames;
            animations.step(16);
        }
        EXPECT_GT(frames, 3);
        EXPECT_EQ(view->shownArea(), move.atRest);
        const QRect drawn = opaqueBox(grab());
        EXPECT_TRUE(move.atRest.contains(drawn)) << ::testing::PrintToString(drawn);
        // The outermost pixels of a shadow may fade to nothing.
        EXPECT_GE(drawn.width(), move.atRest.width() - 4) << ::testing::PrintToString(drawn);
        EXPECT_GE(drawn.height(), move.atRest.height() - 4) << ::testing::PrintToString(drawn);
        EXPECT_LE(changes.size(), 2);
    }
}

// A loaded machine may paint the first frame of the opening spring well into it (or near its end):
// that frame shows the band and the page, cut to the shape, never an empty black panel.
TEST_F(NotchFaceTest, TheFirstFramePaintedWhileOpeningHoldsTheContent) {
    const auto lit = [](const QImage& image) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += qGray(image.pixel(x, y)) > 60 && qAlpha(image.pixel(x, y)) > 0;
        return count;
    };
    const auto spring = [&]() -> QVariantAnimation* {
        for (auto* animation : view->findChildren<QVariantAnimation*>(Qt::FindDirectChildrenOnly))
            if (animation->state() == QAbstractAnimation::Running)
                return animation;
        return nullptr;
    };
    auto* pages = view->findChild<QStackedWidget*>();
    ASSERT_TRUE(pages);
    for (const bool compositing : {true, false}) {
        for (const NotchTab tab : {NotchTab::home, NotchTab::tools}) {
            SCOPED_TRACE(std::string(compositing ? "under a compositor, " : "without one, ") +
                         toString(tab).toStdString());
            desktop.windows->compositing = compositing;
            state.setTab(tab);
            state.setExpanded(true);
            settle();
            const QRect band = view->tabBar()->geometry().translated(view->tabBar()->parentWidget()->pos());
            const QRect page = pages->geometry();
            const int bandAtRest = lit(grab().copy(band));
            const int pageAtRest = lit(grab().copy(page));
            ASSERT_GT(bandAtRest, 20);
            ASSERT_GT(pageAtRest, 200);
            state.setExpanded(false);
            settle();

            for (const double into : {0.5, 0.9}) {
                SCOPED_TRACE(into);
                state.setExpanded(true);
                QVariantAnimation* opening = spring();
                ASSERT_TRUE(opening);
                opening->setCurrentTime(static_cast<int>(opening->duration() * into));
                const QImage first = grab();
                EXPECT_GE(lit(first.copy(band)), bandAtRest * 9 / 10) << "the tab bar";
                EXPECT_GE(lit(first.copy(page)), pageAtRest * 9 / 10) << "the page";
                // Nothing of the content is drawn outside the shape.
                const QPainterPath outline = view->shapePath();
                int outside = 0;
                for (int y = 0; y < first.height(); y += 2)
                    for (int x = 0; x < first.width(); x += 2)
                        outside +=
                            qGray(first.pixel(x, y)) > 60 && !outline.intersects(QRectF(x - 1, y - 1, 3, 3));
                EXPECT_EQ(outside, 0) << "pixels of the content outside the shape";
                state.setExpanded(false);
                settle();
            }
        }
    }
}

TEST_F(NotchFaceTest, AHUDWhileExpandedChangesNothingAndThePillCollapsesWidened) {
    state.setExpanded(true);
    settle();
    const QRect expanded = opaqueBox(grab());
    showHUD({"party.popper.fill", std::nullopt, QString("Level 3"), std::nullopt});
    QTest::qWait(50);
    EXPECT_FALSE(view->showHUD());
    EXPECT_EQ(view->leading(), NotchView::Leading::tabs);
    EXPECT_EQ(opaqueBox(grab()), expanded);

    state.setExpanded(false);
    settle();
    EXPECT_EQ(opaqueBox(grab()).width(), 224);
    EXPECT_EQ(view->leading(), NotchView::Leading::hudSymbol);
    EXPECT_EQ(view->trailing(), NotchView::Trailing::readout);
    EXPECT_EQ(view->readout()->hud()->label, QString("Level 3"));
}

TEST_F(NotchFaceTest, TheLeadingWingForEachCase) {
    EXPECT_EQ(view->leading(), NotchView::Leading::pet);
    EXPECT_EQ(view->trailing(), NotchView::Trailing::status);
    EXPECT_TRUE(view->pet()->isVisible());
    EXPECT_FALSE(view->leadingSymbol()->isVisible());

    settings.set(Keys::petHidden, true);
    EXPECT_EQ(view->leading(), NotchView::Leading::tray);
    EXPECT_FALSE(view->pet()->isVisible());
    EXPECT_EQ(view->leadingSymbol()->symbol(), "tray.and.arrow.down.fill");
    EXPECT_EQ(symbolColour(), Palette::textSecondary());
    state.setDropTargeted(true);
    EXPECT_EQ(symbolColour(), Palette::accent());
    EXPECT_EQ(state.tab(), NotchTab::shelf) << "a drag heads for the shelf";
    state.setDropTargeted(false);
    EXPECT_EQ(state.tab(), NotchTab::shelf) << "and stays there";

    // Hidden pet and a HUD: the HUD's symbol, white without a tint.
    showHUD({"capslock.fill", std::nullopt, QString("Caps Lock"), std::nullopt});
    EXPECT_EQ(view->leading(), NotchView::Leading::hudSymbol);
    EXPECT_EQ(view->leadingSymbol()->symbol(), "capslock.fill");
    EXPECT_EQ(symbolColour(), QColor(Qt::white));

    settings.set(Keys::petHidden, false);
    showHUD({"battery.25percent", std::nullopt, QString("25%"), QColor("#ff3b30")});
    EXPECT_EQ(view->leading(), NotchView::Leading::hudSymbol);
    EXPECT_EQ(symbolColour(), QColor("#ff3b30"));
    settleWidth(224);
    // The tinted symbol is drawn in the wing's leading 30 points.
    const QImage image = grab();
    const QRect box = opaqueBox(image);
    int tinted = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x < box.left() + 30; ++x)
            tinted += near(image.pixelColor(x, y), QColor("#ff3b30"), 60);
    EXPECT_GT(tinted, 5);

    hud.hideNow();
    EXPECT_EQ(view->leading(), NotchView::Leading::pet);
    EXPECT_TRUE(view->pet()->isVisible());
}

TEST_F(NotchFaceTest, ADragWithURLsTargetsTheNotchAndItsDropReachesTheSlot) {
    QList<QUrl> received;
    actions.acceptDrop = [&](const QList<QUrl>& urls) { received = urls; };
    const QPointF onPill = view->shapePath().boundingRect().center();

    QMimeData text;
    text.setText("just words");
    QDragEnterEvent plain(onPill.toPoint(), Qt::CopyAction, &text, Qt::LeftButton, {});
    QCoreApplication::sendEvent(view.get(), &plain);
    EXPECT_FALSE(state.dropTargeted()) << "a drag without URLs is no drop target";

    QMimeData files;
    const QList<QUrl> urls{QUrl::fromLocalFile("/tmp/a b.txt"), QUrl("https://example.org/x?y=1")};
    files.setUrls(urls);
    QDragEnterEvent enter(onPill.toPoint(), Qt::CopyAction, &files, Qt::LeftButton, {});
    QCoreApplication::sendEvent(view.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_TRUE(state.dropTargeted());
    EXPECT_EQ(state.tab(), NotchTab::shelf);
    EXPECT_TRUE(static_cast<TukView*>(view->pet())->currentFrame().anticipating);

    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(view.get(), &leave);
    EXPECT_FALSE(state.dropTargeted());

    QCoreApplication::sendEvent(view.get(), &enter);
    QDropEvent drop(onPill, Qt::CopyAction, &files, Qt::LeftButton, {});
    QCoreApplication::sendEvent(view.get(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_FALSE(state.dropTargeted());
    EXPECT_EQ(received, urls) << "URLs reach the slot unchanged";
    actions.acceptDrop = nullptr;
}

TEST_F(NotchFaceTest, EveryIconOnlyControlHasANameAndATooltip) {
    int iconOnly = 0;
    for (const QAbstractButton* button : view->findChildren<QAbstractButton*>()) {
        if (!button->text().isEmpty())
            continue;
        ++iconOnly;
        EXPECT_FALSE(button->accessibleName().isEmpty()) << button->toolTip().toStdString();
        EXPECT_FALSE(button->toolTip().isEmpty()) << button->accessibleName().toStdString();
    }
    EXPECT_GE(iconOnly, 8) << "the six tabs, Memory and Settings at least";
    EXPECT_EQ(view->memoryButton()->accessibleName(), "Memory");
    EXPECT_EQ(view->settingsButton()->accessibleName(), "Settings");
    QStringList tabs;
    for (NotchTab tab : notchTabBar())
        tabs << view->tabBar()->button(tab)->accessibleName();
    EXPECT_EQ(tabs, (QStringList{"Home", "Chat", "Shelf", "Clipboard", "Agents", "Tools"}));
}

TEST_F(NotchFaceTest, EveryTextOfEveryTabReadsAtLeastAtFourAndAHalfToOne) {
    // The lightest ground text sits on in the notch: a hovered well over the black panel.
    const QColor ground(31, 31, 31);
    int texts = 0;
    for (const QLabel* label : view->findChildren<QLabel*>()) {
        if (label->text().isEmpty())
            continue;
        ++texts;
        const QColor colour = label->palette().color(QPalette::WindowText);
        EXPECT_GE(test::contrast(colour, ground), 4.5)
            << label->text().toStdString() << " in " << colour.name().toStdString();
    }
    EXPECT_GE(texts, 5);
    for (const QLineEdit* field : view->findChildren<QLineEdit*>())
        EXPECT_GE(test::contrast(field->palette().color(QPalette::PlaceholderText), ground), 4.5)
            << field->placeholderText().toStdString();
    for (const QPlainTextEdit* field : view->findChildren<QPlainTextEdit*>())
        EXPECT_GE(test::contrast(field->palette().color(QPalette::PlaceholderText), ground), 4.5)
            << field->placeholderText().toStdString();
}

// Choosing the chat's tab in an open notch takes the keyboard for the notch, with the caret in the
// chat's field: what is typed next is the question.
TEST_F(NotchFaceTest, ChoosingTheChatTabPutsTheCaretInItsField) {
    NotchWindow window(2, env, &pages);
    window.state().setGeometry(state.geometry());
    window.place(kBottom);
    window.orderFront();
    window.setExpanded(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.view().isAnimating(); }, 60000));
    ASSERT_FALSE(desktop.windows->isPanelFocused(&window.panel()));
    QAbstractButton* chatTab = window.view().tabBar()->button(NotchTab::chat);
    ASSERT_TRUE(chatTab && chatTab->isVisible());
    QTest::mouseClick(chatTab, Qt::LeftButton);
    ASSERT_EQ(window.state().tab(), NotchTab::chat);
    EXPECT_TRUE(desktop.windows->isPanelFocused(&window.panel()));
    auto* chat = window.view().findChild<ChatPanel*>();
    ASSERT_TRUE(chat);
    ASSERT_EQ(window.panel().focusWidget(), chat->input());
    QTest::keyClicks(window.panel().focusWidget(), "Brief me");
    EXPECT_EQ(chat->input()->text(), "Brief me");

    // Leaving the notch gives the keyboard back.
    window.collapse();
    EXPECT_FALSE(desktop.windows->isPanelFocused(&window.panel()));
}

TEST_F(NotchFaceTest, TheMemoryButtonShowsOnlyOnceItsSlotIsFilled) {
    state.setExpanded(true);
    settle();
    EXPECT_FALSE(view->memoryButton()->isVisible());
    EXPECT_TRUE(view->settingsButton()->isVisible());
    state.setExpanded(false);
    settle();
    int shown = 0;
    actions.showMemory = [&] { ++shown; };
    state.setExpanded(true);
    settle();
    EXPECT_TRUE(view->memoryButton()->isVisible());
    view->memoryButton()->click();
    EXPECT_EQ(shown, 1);
    actions.showMemory = nullptr;

    // The gear opens the settings through the app's slot.
    int settings = 0;
    actions.showSettings = [&](std::optional<SettingsPlace> section) {
        EXPECT_FALSE(section.has_value());
        ++settings;
    };
    view->settingsButton()->click();
    EXPECT_EQ(settings, 1);
    actions.showSettings = nullptr;
}

// --- Status wing ---

namespace {
using Snapshot = NotchStatus::Snapshot;
constexpr double kNow = 800000000;

struct WingCase {
    const char* name;
    Snapshot status;
    QString symbol; // empty: no indicator
    QString text;
};
} // namespace

TEST(StatusWing, PicksTheMostUrgentIndicator) {
    const WingCase cases[] = {
        {"nothing", {}, "", ""},
        {"waiting beats working",
         {.agentsWaiting = true, .agentsWorking = 3},
         "exclamationmark.bubble.fill",
         ""},
        {"one working has no count", {.agentsWorking = 1}, "sparkles", ""},
        {"two working show 2", {.agentsWorking = 2}, "sparkles", "2"},
        {"agents hide focus", {.agentsWorking = 1, .focusEnd = kNow + 60}, "sparkles", ""},
        {"focus countdown", {.focusEnd = kNow + 65, .musicPlaying = true, .shelfCount = 3}, "timer", "1:05"},
        {"rest countdown",
         {.focusPhase = NotchStatus::FocusPhase::rest, .focusEnd = kNow + 300},
         "cup.and.saucer.fill",
         "5:00"},
        {"a passed end reads 0:00", {.focusEnd = kNow - 4}, "timer", "0:00"},
        {"paused focus leaves music", {.musicPlaying = true, .shelfCount = 2}, "waveform", ""},
        {"shelf shows its count", {.shelfCount = 1}, "tray.full.fill", "1"},
    };
    for (const WingCase& c : cases) {
        SCOPED_TRACE(c.name);
        const StatusWing::Content content = StatusWing::content(c.status, kNow);
        if (c.symbol.isEmpty()) {
            EXPECT_FALSE(content.indicator);
            continue;
        }
        ASSERT_TRUE(content.indicator);
        EXPECT_EQ(content.indicator->symbol, c.symbol);
        EXPECT_EQ(content.indicator->text, c.text);
    }
    const auto waiting = StatusWing::content({.agentsWaiting = true}, kNow);
    EXPECT_EQ(waiting.indicator->color, Palette::gold());
    EXPECT_TRUE(StatusWing::content({.focusEnd = kNow + 1}, kNow).indicator->whiteText);
    EXPECT_FALSE(StatusWing::content({.shelfCount = 4}, kNow).indicator->whiteText);
    EXPECT_TRUE(StatusWing::content({}, kNow).isEmpty());
}

TEST(StatusWing, TheDotAndTheCupSitFivePointsApart) {
    auto desktop = test::FakeDesktop::install();
    NotchStatus status;
    StatusWing wing(status);
    EXPECT_EQ(wing.sizeHint().width(), 0) << "an empty wing takes no room";
    status.setCapturing(true);
    status.setKeepAwake(true);
    EXPECT_EQ(wing.sizeHint().width(), 20); // 5 + 5 + 9.5
    wing.resize(wing.sizeHint());
    const QImage image = wing.grab().toImage();
    const int mid = image.height() / 2;
    EXPECT_TRUE(near(image.pixelColor(2, mid), Palette::accent()));
    for (int x = 6; x < 10; ++x)
        for (int y = 0; y < image.height(); ++y)
            EXPECT_FALSE(near(image.pixelColor(x, y), Palette::accent(), 60) ||
                         near(image.pixelColor(x, y), Palette::gold(), 60))
                << "gap at " << x << "," << y;
    int gold = 0;
    for (int x = 10; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            gold += near(image.pixelColor(x, y), Palette::gold(), 60);
    EXPECT_GT(gold, 4);
}

TEST(StatusWing, TheCountdownTicksOnlyWhileAPhaseRunsAndTheWingShows) {
    auto desktop = test::FakeDesktop::install();
    desktop.clock->setDate(kNow);
    NotchStatus status;
    StatusWing wing(status);
    wing.show();
    EXPECT_FALSE(wing.isTicking());
    status.setFocus(NotchStatus::FocusPhase::focus, kNow + 10);
    EXPECT_TRUE(wing.isTicking());
    EXPECT_EQ(wing.shown().indicator->text, "0:10");
    desktop.clock->advance(3);
    EXPECT_EQ(wing.shown().indicator->text, "0:07");
    wing.hide();
    EXPECT_FALSE(wing.isTicking());
    wing.show();
    EXPECT_TRUE(wing.isTicking());
    status.setFocus(NotchStatus::FocusPhase::focus, std::nullopt);
    EXPECT_FALSE(wing.isTicking());
}

// --- HUD readout ---

TEST(HUDReadout, TheLevelBarAndTheLabel) {
    EXPECT_EQ(HUDReadout::levelWidth(0), 4);
    EXPECT_EQ(HUDReadout::levelWidth(0.5), 26);
    EXPECT_EQ(HUDReadout::levelWidth(1), 52);
    EXPECT_EQ(HUDReadout::levelWidth(7), 52);

    HUDReadout readout;
    readout.setHUD(HUDModel::HUD{"speaker.wave.2.fill", 0.5, QString("Volume"), QColor(Qt::red)});
    EXPECT_TRUE(readout.showsBar()) << "a value beats a label";
    EXPECT_FALSE(readout.showsLabel());
    EXPECT_EQ(readout.sizeHint().width(), 52);
    readout.resize(readout.sizeHint());
    const QImage bar = readout.grab().toImage();
    const int mid = bar.height() / 2;
    EXPECT_TRUE(near(bar.pixelColor(24, mid), Qt::red));
    EXPECT_FALSE(near(bar.pixelColor(28, mid), Qt::red));

    readout.setHUD(HUDModel::HUD{"capslock.fill", std::nullopt, QString("<b>Caps</b> Lock"), std::nullopt});
    EXPECT_TRUE(readout.showsLabel());
    const QFontMetricsF metrics(Palette::font(11.5, QFont::DemiBold));
    EXPECT_GE(readout.sizeHint().width(), metrics.horizontalAdvance("<b>Caps</b> Lock"))
        << "a label is plain text at its natural width";

    readout.setHUD(HUDModel::HUD{"moon.fill", std::nullopt, std::nullopt, std::nullopt});
    EXPECT_EQ(readout.sizeHint().width(), 0);
}

TEST(HUDReadout, ASecondLevelSlidesTheBarsEnd) {
    HUDReadout readout;
    readout.setHUD(HUDModel::HUD{"sun.max.fill", 0.5, std::nullopt, std::nullopt});
    EXPECT_EQ(readout.shownLevelWidth(), 26);
    readout.setHUD(HUDModel::HUD{"sun.max.fill", 0.6, std::nullopt, std::nullopt});
    EXPECT_LT(readout.shownLevelWidth(), 31.2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::abs(readout.shownLevelWidth() - 31.2) < 1e-6; }, 1000));
}

// --- Tab bar ---

TEST(TabBar, TheUnreadDotTheEditTabAndTheCapsuleEdge) {
    NotchState state;
    NotchStatus status;
    TabBar bar(state, status);
    bar.resize(bar.sizeHint());
    QAbstractButton* chat = bar.button(NotchTab::chat);
    const QPointF dotCentre = TabBar::unreadDot(QRectF(chat->rect())).center();
    auto dotShown = [&] {
        const QImage image = chat->grab().toImage();
        return near(image.pixelColor(dotCentre.toPoint()), Palette::accent(), 30);
    };
    status.setChatUnread(false);
    EXPECT_FALSE(dotShown());
    state.setTab(NotchTab::chat);
    status.setChatUnread(true);
    EXPECT_TRUE(dotShown()) << "even on the selected chat tab";
    status.setChatUnread(false);
    EXPECT_FALSE(dotShown());

    // The edit tab marks no button: every button looks as an unselected one.
    state.setTab(NotchTab::home);
    const QColor unmarked = bar.button(NotchTab::tools)->grab().toImage().pixelColor(3, 11);
    const QColor marked = bar.button(NotchTab::home)->grab().toImage().pixelColor(3, 11);
    EXPECT_NE(marked, unmarked);
    state.setTab(NotchTab::edit);
    for (NotchTab tab : notchTabBar())
        EXPECT_EQ(bar.button(tab)->grab().toImage().pixelColor(3, 11), unmarked)
            << toString(tab).toStdString();
    // The capsule's edge is a hit.
    QTest::mouseClick(bar.button(NotchTab::tools), Qt::LeftButton, {}, QPoint(2, 11));
    EXPECT_EQ(state.tab(), NotchTab::tools);
    EXPECT_EQ(bar.button(NotchTab::tools)->grab().toImage().pixelColor(3, 11), marked);
}

TEST_F(NotchFaceTest, UnderACompositorTheExpandedShadowFadesSmoothly) {
    desktop.windows->compositing = true;
    state.setExpanded(true);
    settle();
    const QImage image = grab();
    const QRectF shape = view->shapePath().boundingRect();
    // Straight down from the middle of the shape's bottom edge: the shadow's alpha falls off
    // through many small steps, never in a few hard bands.
    const int x = static_cast<int>(shape.center().x());
    const int first = static_cast<int>(shape.bottom()) + 2;
    int previous = qAlpha(image.pixel(x, first));
    EXPECT_GT(previous, 60) << "a shadow right under the panel";
    QSet<int> levels;
    for (int y = first; y < image.height(); ++y) {
        const int alpha = qAlpha(image.pixel(x, y));
        EXPECT_LE(alpha, previous) << "at " << y;
        EXPECT_LE(previous - alpha, 25) << "a hard step at " << y;
        previous = alpha;
        levels.insert(alpha);
    }
    EXPECT_GT(levels.size(), 12);
    EXPECT_LT(previous, 10) << "it fades out inside the canvas";
}
