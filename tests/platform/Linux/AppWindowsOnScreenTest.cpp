// Every window and message box of the app, opened from each place a user opens it, shows on the
// rig's screen what it drew: the X root over the window's rectangle against the window's own render.
#include "Kivro/App/AppDelegate.h"
#include "Kivro/App/AppParts.h"
#include "Kivro/App/KivroApp.h"
#include "Kivro/Base/NotchState.h"
#include "Kivro/Base/SettingKeys.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Kit/AppLook.h"
#include "Kivro/Kit/IconButton.h"
#include "Kivro/Kit/NotchPanel.h"
#include "Kivro/Memory/MemoryWindow.h"
#include "Kivro/Settings/Onboarding.h"
#include "Kivro/Settings/SettingsWindow.h"
#include "Kivro/Shell/NotchController.h"
#include "Kivro/Shell/NotchView.h"
#include "Kivro/Shell/NotchWindow.h"

#include "TestEnv.h"
#include "X11Driver.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>

using namespace kivro;

namespace {

// The share of a window's pixels the screen must show as the window draws them: a caret's blink or
// the pet's next frame may differ, a window left black or half drawn may not.
constexpr double kAlike = 0.97;

class AppWindowsOnScreen;

// One way a user opens a window: it opens it and tells whether the screen shows what it drew. A
// first run starts as a fresh home does, with the welcome tour open behind what is opened.
struct Opening {
    const char* name;
    std::function<::testing::AssertionResult(AppWindowsOnScreen&)> openAndLook;
    bool firstRun = false;
};
void PrintTo(const Opening& opening, std::ostream* out) {
    *out << opening.name;
}

// The whole app in this process, as the program runs it, on the rig's display without a tray.
class AppWindowsOnScreen : public ::testing::TestWithParam<Opening> {
protected:
    void SetUp() override {
        ASSERT_TRUE(x.ok());
        ASSERT_TRUE(x.waitForWindowManager());
        x.move(960, 700);
        AppLook::apply();
        parts = std::make_unique<AppParts>(test::testHome() / ".config/Kivro/settings.json");
        // A check for updates asks a port nobody listens on, and is answered at once.
        parts->settings().set(Keys::updateFeedURL, QStringLiteral("http://127.0.0.1:9/version.json"));
        parts->settings().set(Keys::updateAutoCheck, false);
        const bool firstRun = GetParam().firstRun;
        app = std::make_unique<KivroApp>(*parts, firstRun ? QStringList{"Kivro"}
                                                          : QStringList{"Kivro", "--no-onboarding"});
        bool launched = false;
        QObject::connect(&app->delegate(), &AppDelegate::stepRan,
                         [&](const QString& step) { launched = launched || step == "launch:done"; });
        app->start({});
        ASSERT_TRUE(QTest::qWaitFor([&] { return launched && notch() && notch()->isVisible(); }, 30000))
            << "the launch did not finish";
        if (firstRun) {
            ASSERT_TRUE(showsWhatItDrew(shown([this] { return parts->welcomeTour().window(); })))
                << "the welcome tour";
        }
    }
    void TearDown() override {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible())
                box->reject();
        app.reset();
        parts.reset();
    }

public:
    NotchWindow* notch() const {
        const auto& windows = parts->notch().windows();
        return windows.empty() ? nullptr : windows.begin()->second.get();
    }
    QRect notchOnScreen() const {
        const NotchPanel& panel = notch()->panel();
        return QRect(panel.mapToGlobal(QPoint(0, 0)), panel.size());
    }
    // Where the X server has `window`'s top left corner: Qt's idea of a moving window may run
    // ahead of it.
    QPoint originOnScreen(QWidget* window) {
        const auto id = static_cast<xcb_window_t>(window->winId());
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x.connection())).data->root;
        std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> origin(
            xcb_translate_coordinates_reply(
                x.connection(), xcb_translate_coordinates(x.connection(), id, root, 0, 0), nullptr),
            &std::free);
        return origin ? QPoint(origin->dst_x, origin->dst_y) : window->mapToGlobal(QPoint(0, 0));
    }
    QPoint onScreen(QWidget* widget) {
        return originOnScreen(widget->window()) + widget->mapTo(widget->window(), widget->rect().center());
    }
    void clickAt(QWidget* widget) {
        const QPoint at = onScreen(widget);
        x.click(at.x(), at.y());
    }
    // The pointer off every window (once what it clicked has been handled), so no hover changes what
    // is drawn while it is looked at.
    void awayFromWindows() { x.move(1915, 1075); }

    // The app's menu, from a right click on the notch, and the item called `title` picked with a
    // click, as a user picks it.
    void pickFromMenu(const QString& title) {
        QMenu* menu = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const QRect bar = notchOnScreen();
                x.click(bar.center().x(), bar.top() + 12, 3);
                menu = nullptr;
                (void)QTest::qWaitFor(
                    [&] {
                        for (QWidget* top : QApplication::topLevelWidgets())
                            if (auto* shown = qobject_cast<QMenu*>(top); shown && shown->isVisible())
                                menu = shown;
                        return menu != nullptr;
                    },
                    1500);
                return menu != nullptr;
            },
            20000))
            << "no menu from the notch";
        QAction* item = nullptr;
        for (QAction* action : menu->actions())
            if (action->text().startsWith(title))
                item = action;
        ASSERT_TRUE(item) << title.toStdString();
        // Once the menu is on screen where it says: a click before that lands beside it.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return menu->windowHandle() && menu->windowHandle()->isExposed(); }));
        const QPoint at = originOnScreen(menu) + menu->actionGeometry(item).center();
        x.move(at.x(), at.y());
        ASSERT_TRUE(QTest::qWaitFor([&] { return menu->activeAction() == item; }, 5000));
        x.click(at.x(), at.y());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !menu->isVisible(); }, 5000));
    }

    // The expanded notch's icon button, reached by hovering the notch as a user does.
    void clickNotchButton(IconButton* (NotchView::*button)() const) {
        const QRect bar = notchOnScreen();
        x.move(bar.center().x(), bar.top() + 8);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return notch()->state().expanded() && !notch()->view().isAnimating(); }, 20000))
            << "hovering did not open the notch";
        IconButton* target = (notch()->view().*button)();
        ASSERT_TRUE(target->isVisible());
        clickAt(target);
    }

    // The window of `holder` once it is shown.
    static QWidget* shown(const std::function<QWidget*()>& window) {
        QWidget* found = nullptr;
        if (!QTest::qWaitFor([&] { return (found = window()) && found->isVisible(); }, 20000))
            return nullptr;
        return found;
    }
    QWidget* settingsWindow() {
        return shown([this] { return parts->settingsWindow().window(); });
    }
    QWidget* memoryWindow() {
        return shown([this] { return parts->memoryWindow().window(); });
    }
    // The message box called `name` (an object name, or its title when empty) once it is shown.
    static QWidget* messageBox(const QString& title) {
        return shown([&]() -> QWidget* {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(top); box && box->windowTitle() == title)
                    return box;
            return nullptr;
        });
    }

    // How much of `window` the screen shows as the window draws it now.
    double shownAlike(QWidget* window) {
        const QImage drawn = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRect rect(originOnScreen(window), drawn.size());
        const std::vector<std::uint32_t> screen = x.screenPixels(rect);
        if (screen.size() != static_cast<std::size_t>(rect.width() * rect.height()) || screen.empty())
            return 0;
        std::size_t alike = 0;
        for (int row = 0; row < rect.height(); ++row) {
            const auto* line = reinterpret_cast<const QRgb*>(drawn.constScanLine(row));
            for (int column = 0; column < rect.width(); ++column) {
                const QRgb a = line[column];
                const std::uint32_t b = screen[static_cast<std::size_t>(row * rect.width() + column)];
                alike += std::abs(qRed(a) - int((b >> 16) & 0xff)) <= 8 &&
                         std::abs(qGreen(a) - int((b >> 8) & 0xff)) <= 8 &&
                         std::abs(qBlue(a) - int(b & 0xff)) <= 8;
            }
        }
        return double(alike) / double(screen.size());
    }
    // Waits until the screen shows what `window` drew; false, with the last share, if it never does.
    ::testing::AssertionResult showsWhatItDrew(QWidget* window) {
        if (!window)
            return ::testing::AssertionFailure() << "no window";
        awayFromWindows();
        double share = 0;
        if (QTest::qWaitFor([&] { return (share = shownAlike(window)) >= kAlike; }, 20000))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << window->windowTitle().toStdString() << ": the screen shows "
                                             << share * 100 << "% of what it drew";
    }

    test::X11Driver x;
    std::unique_ptr<AppParts> parts;
    std::unique_ptr<KivroApp> app;
};

QWidget* settingsFromTheMenu(AppWindowsOnScreen& t) {
    t.pickFromMenu("Settings");
    return t.settingsWindow();
}

QWidget* memoryFromTheMenu(AppWindowsOnScreen& t) {
    t.pickFromMenu("Memory");
    return t.memoryWindow();
}

// With Memory off its window offers Settings; the button is clicked on screen.
QWidget* settingsFromTheMemoryWindow(AppWindowsOnScreen& t, const std::function<QWidget*()>& openMemory) {
    t.parts->settings().set(Keys::memoryEnabled, false);
    QWidget* memory = openMemory();
    if (!memory)
        return nullptr;
    QAbstractButton* open = nullptr;
    if (!QTest::qWaitFor([&] {
            return (open = memory->findChild<QAbstractButton*>("openSettings")) && open->isVisible();
        }))
        return nullptr;
    if (!open || !t.showsWhatItDrew(memory))
        return nullptr;
    t.clickAt(open);
    return t.settingsWindow();
}

// The answer of a check for updates the user asked for from the menu.
QWidget* updateAnswer(AppWindowsOnScreen& t) {
    t.pickFromMenu("Check for Updates");
    return AppWindowsOnScreen::messageBox("Software Update");
}

// Opens a window with `open` and looks at it.
Opening opening(const char* name, std::function<QWidget*(AppWindowsOnScreen&)> open, bool firstRun = false) {
    return {name, [open](AppWindowsOnScreen& t) { return t.showsWhatItDrew(open(t)); }, firstRun};
}

QWidget* settingsFromMemoryOpenedFromTheNotch(AppWindowsOnScreen& t) {
    return settingsFromTheMemoryWindow(t, [&t] {
        t.clickNotchButton(&NotchView::memoryButton);
        return t.memoryWindow();
    });
}

QWidget* settingsFromMemoryOpenedFromTheMenu(AppWindowsOnScreen& t) {
    return settingsFromTheMemoryWindow(t, [&t] { return memoryFromTheMenu(t); });
}

// A box asked in an event loop of its own: it is looked at from inside that loop, then cancelled.
::testing::AssertionResult unboxQuestionIn(AppWindowsOnScreen& t, QWidget* settings) {
    if (!settings)
        return ::testing::AssertionFailure() << "Settings did not open";
    if (auto drawn = t.showsWhatItDrew(settings); !drawn)
        return drawn;
    QPushButton* unbox = nullptr;
    for (QPushButton* button : settings->findChildren<QPushButton*>())
        if (button->text().startsWith("Unbox a New Computer"))
            unbox = button;
    if (!unbox)
        return ::testing::AssertionFailure() << "no Unbox button";
    std::optional<::testing::AssertionResult> looked;
    QTimer::singleShot(0, settings, [&] {
        QWidget* box = AppWindowsOnScreen::messageBox("Unbox a new computer?");
        looked = t.showsWhatItDrew(box);
        if (auto* question = qobject_cast<QMessageBox*>(box))
            question->reject();
    });
    unbox->click();
    if (!looked)
        return ::testing::AssertionFailure() << "the question was not asked";
    return *looked;
}

const Opening kOpenings[] = {
    opening("SettingsFromTheMenu", settingsFromTheMenu),
    opening("SettingsFromTheNotch",
            [](AppWindowsOnScreen& t) {
                t.clickNotchButton(&NotchView::settingsButton);
                return t.settingsWindow();
            }),
    opening("MemoryFromTheMenu", memoryFromTheMenu),
    opening("MemoryFromTheNotch",
            [](AppWindowsOnScreen& t) {
                t.clickNotchButton(&NotchView::memoryButton);
                return t.memoryWindow();
            }),
    opening("SettingsFromMemoryOpenedFromTheMenu", settingsFromMemoryOpenedFromTheMenu),
    opening("SettingsFromMemoryOpenedFromTheNotch", settingsFromMemoryOpenedFromTheNotch),
    opening("WelcomeTourFromTheMenu",
            [](AppWindowsOnScreen& t) {
                t.pickFromMenu("Welcome Tour");
                return AppWindowsOnScreen::shown([&t] { return t.parts->welcomeTour().window(); });
            }),
    opening("UpdateAnswerWithoutSettings", updateAnswer),
    opening("UpdateAnswerOverSettings",
            [](AppWindowsOnScreen& t) -> QWidget* {
                if (!t.showsWhatItDrew(settingsFromTheMenu(t)))
                    return nullptr;
                return updateAnswer(t);
            }),
    opening("UpdateAnswerOverSettingsOpenedFromMemory",
            [](AppWindowsOnScreen& t) -> QWidget* {
                if (!t.showsWhatItDrew(settingsFromMemoryOpenedFromTheMenu(t)))
                    return nullptr;
                return updateAnswer(t);
            }),
    {"UnboxQuestionInSettings",
     [](AppWindowsOnScreen& t) { return unboxQuestionIn(t, settingsFromTheMenu(t)); }},
    {"UnboxQuestionInSettingsOpenedFromMemory",
     [](AppWindowsOnScreen& t) { return unboxQuestionIn(t, settingsFromMemoryOpenedFromTheNotch(t)); }},
    opening("FirstRunSettingsFromMemoryOpenedFromTheMenu", settingsFromMemoryOpenedFromTheMenu, true),
    opening("FirstRunSettingsFromMemoryOpenedFromTheNotch", settingsFromMemoryOpenedFromTheNotch, true),
    {"FirstRunUnboxQuestionInSettingsOpenedFromMemory",
     [](AppWindowsOnScreen& t) { return unboxQuestionIn(t, settingsFromMemoryOpenedFromTheMenu(t)); }, true},
    opening(
        "FirstRunUpdateAnswerOverSettingsOpenedFromMemory",
        [](AppWindowsOnScreen& t) -> QWidget* {
            if (!t.showsWhatItDrew(settingsFromMemoryOpenedFromTheNotch(t)))
                return nullptr;
            return updateAnswer(t);
        },
        true),
};

TEST_P(AppWindowsOnScreen, ShowsWhatItDrew) {
    EXPECT_TRUE(GetParam().openAndLook(*this));
}

INSTANTIATE_TEST_SUITE_P(Openings, AppWindowsOnScreen, ::testing::ValuesIn(kOpenings),
                         [](const ::testing::TestParamInfo<Opening>& info) { return info.param.name; });

} // namespace
