#include "Kivro/App/MenuBarMenu.h"
#include "Kivro/App/AppParts.h"
#include "Kivro/Base/AppActions.h"
#include "Kivro/Base/HUDModel.h"
#include "Kivro/Base/HotKey.h"
#include "Kivro/Base/NotchHost.h"
#include "Kivro/Base/SettingKeys.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/FocusTimer/FocusTimer.h"
#include "Kivro/Media/KeepAwake.h"
#include "Kivro/Pet/PetModel.h"
#include "Kivro/Platform/fake/FakeClock.h"
#include "Kivro/Platform/fake/FakeDisplaySleep.h"
#include "Kivro/Platform/fake/FakeHotKeys.h"
#include "Kivro/Settings/SettingsWindow.h"
#include "Kivro/Settings/Updater.h"
#include "KivroCore/Mascot/Species.h"

#include "AppWindows.h"
#include "MenuBarParts.h"
#include "TestEnv.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QWidget>
#include <gtest/gtest.h>

using namespace kivro;

namespace {
// The menu as text: titles, "-" for a separator, and a shortcut after a tab.
QStringList layout(const QMenu& menu) {
    QStringList out;
    for (const QAction* action : menu.actions()) {
        if (action->isSeparator()) {
            out << "-";
            continue;
        }
        QString line = action->text();
        if (!action->shortcut().isEmpty())
            line += "\t" + action->shortcut().toString(QKeySequence::PortableText);
        out << line;
    }
    return out;
}

// "Tuk · <species> · Level <n>" of the pet.
QString petLine(const PetModel& pet) {
    return pet.name() + " \u00B7 " + QString::fromStdString(displayName(pet.genome().species)) +
           " \u00B7 Level " + QString::number(pet.brain().stats.level());
}

class MenuBarMenuTest : public ::testing::Test, protected test::MenuBarParts {};
} // namespace

TEST_F(MenuBarMenuTest, OffersOnlyWhatIsBuiltIn) {
    MenuBarMenu menuBar(env());
    EXPECT_EQ(menuBar.tray()->toolTip(), "Kivro");
    EXPECT_FALSE(menuBar.tray()->icon().isNull());
    EXPECT_TRUE(QFile::exists(":/kivro/kivro.svg"));
    EXPECT_EQ(
        layout(*menuBar.menu()),
        (QStringList{petLine(pet), "Pet Tuk", "Share Tuk's Card\u2026", "-",
                     "Open Clipboard\tShift+Super+Space", "Open Shelf", "Start Focus Timer", "Keep Awake",
                     "-", "Check for Updates\u2026", "Settings\u2026\tCtrl+,", "Quit Kivro\tCtrl+Q"}));
    EXPECT_FALSE(menuBar.menu()->actions().at(0)->isEnabled());
}

TEST_F(MenuBarMenuTest, TheClipboardsEntryNamesItsKeyAsItWorksInThisSession) {
    const struct {
        const char* session;
        bool everyApp;
        std::map<std::uint32_t, QString> triggers;
        bool grabbed;
        QString title;
    } sessions[] = {
        {"X11", true, {}, true, "Open Clipboard\tShift+Super+Space"},
        {"another program holds the key", true, {}, false, "Open Clipboard"},
        {"Wayland, the desktop's key",
         true,
         {{1, "Meta+Shift+Space"}},
         true,
         "Open Clipboard\tMeta+Shift+Space"},
        {"Wayland, bound without a key", true, {{1, ""}}, true, "Open Clipboard"},
        {"Wayland without the shortcut portal",
         false,
         {},
         true,
         "Open Clipboard\tShift+Super+Space in X11 apps"},
    };
    MenuBarMenu menuBar(env());
    for (const auto& s : sessions) {
        SCOPED_TRACE(s.session);
        hotKeys->everyApp = s.everyApp;
        hotKeys->triggers = s.triggers;
        hotKeys->grabbed.clear();
        if (s.grabbed)
            hotKeys->grabbed[1] = HotKey::kClipboardChord;
        emit menuBar.menu()->aboutToShow();
        EXPECT_EQ(layout(*menuBar.menu()).at(4), s.title);
    }
}

TEST_F(MenuBarMenuTest, ThePetItemsFollowTheNameAndPetThePet) {
    MenuBarMenu menuBar(env());
    settings.set(Keys::petName, "Bolt");
    emit menuBar.menu()->aboutToShow();
    QStringList items = layout(*menuBar.menu());
    EXPECT_TRUE(items.at(0).startsWith("Bolt \u00B7 "));
    EXPECT_EQ(items.at(1), "Pet Bolt");
    EXPECT_EQ(items.at(2), "Share Bolt's Card\u2026");
    const auto pets = pet.brain().stats.pets;
    menuBar.menu()->actions().at(1)->trigger();
    EXPECT_EQ(pet.brain().stats.pets, pets + 1);
    settings.set(Keys::petName, "Tom & Jerry");
    emit menuBar.menu()->aboutToShow();
    items = layout(*menuBar.menu());
    EXPECT_TRUE(items.at(0).startsWith("Tom && Jerry \u00B7 ")) << "an & in the name is no mnemonic";
    EXPECT_EQ(items.at(1), "Pet Tom && Jerry");
    EXPECT_EQ(items.at(2), "Share Tom && Jerry's Card\u2026");
    settings.remove(Keys::petName);
    emit menuBar.menu()->aboutToShow();
    EXPECT_EQ(layout(*menuBar.menu()).at(1), "Pet Tuk");
}

TEST_F(MenuBarMenuTest, IsRebuiltWhenAboutToShow) {
    MenuBarMenu menuBar(env());
    int tours = 0;
    actions.showWelcomeTour = [&] { ++tours; };
    emit menuBar.menu()->aboutToShow();
    const QStringList items = layout(*menuBar.menu());
    ASSERT_EQ(items.size(), 13);
    EXPECT_EQ(items.at(9), "Welcome Tour\u2026");
    EXPECT_EQ(items.at(10), "Check for Updates\u2026");
    menuBar.menu()->actions().at(9)->trigger();
    EXPECT_EQ(tours, 1);
}

TEST_F(MenuBarMenuTest, TheMemoryWindowHasAnEntryBesideSettings) {
    MenuBarMenu menuBar(env());
    int shown = 0;
    actions.showMemory = [&] { ++shown; };
    emit menuBar.menu()->aboutToShow();
    const QStringList items = layout(*menuBar.menu());
    ASSERT_EQ(items.size(), 13);
    EXPECT_EQ(items.at(10), "Memory\u2026");
    EXPECT_EQ(items.at(11), "Settings\u2026\tCtrl+,");
    menuBar.menu()->actions().at(10)->trigger();
    EXPECT_EQ(shown, 1);
}

TEST_F(MenuBarMenuTest, SettingsShowsTheOneSettingsWindow) {
    SettingsWindow& holder = test::windowParts().settingsWindow();
    actions.showSettings = [&](std::optional<SettingsPlace> section) { holder.show(section); };
    MenuBarMenu menuBar(env());
    QAction* settings = menuBar.menu()->actions().at(10);
    settings->trigger();
    QWidget* window = holder.window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    settings->trigger();
    EXPECT_EQ(holder.window(), window);
    window->close();
    settings->trigger();
    window = holder.window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    window->close();
}

TEST_F(MenuBarMenuTest, FocusTimerAndKeepAwakeItemsFollowTheirServices) {
    Platform::setClock(std::make_unique<FakeClock>());
    auto sleep = std::make_unique<FakeDisplaySleep>();
    FakeDisplaySleep* hold = sleep.get();
    Platform::setDisplaySleep(std::move(sleep));
    MenuBarMenu menuBar(env());
    auto item = [&](int index) { return menuBar.menu()->actions().at(index); };

    item(6)->trigger();
    EXPECT_TRUE(timer.running());
    emit menuBar.menu()->aboutToShow();
    EXPECT_EQ(item(6)->text(), "Pause Focus Timer");
    item(6)->trigger();
    EXPECT_TRUE(timer.paused());
    emit menuBar.menu()->aboutToShow();
    EXPECT_EQ(item(6)->text(), "Start Focus Timer");
    timer.reset();

    EXPECT_TRUE(item(7)->isCheckable());
    EXPECT_FALSE(item(7)->isChecked());
    item(7)->trigger();
    EXPECT_TRUE(keepAwake.isOn());
    emit menuBar.menu()->aboutToShow();
    EXPECT_TRUE(item(7)->isChecked());
    item(7)->trigger();
    EXPECT_FALSE(keepAwake.isOn());

    // A hold the desktop refuses leaves the toggle off.
    hold->refuse = true;
    item(7)->trigger();
    emit menuBar.menu()->aboutToShow();
    EXPECT_FALSE(item(7)->isChecked());
    EXPECT_EQ(hold->inhibits, 2);
    Platform::setDisplaySleep(nullptr);
}
