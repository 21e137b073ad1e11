// The Memory window as the window manager sees it on the rig's display.
#include "Kivro/Base/AIClient.h"
#include "Kivro/Base/AppActions.h"
#include "Kivro/Base/HUDModel.h"
#include "Kivro/Base/SettingKeys.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Memory/DigestCenter.h"
#include "Kivro/Memory/KnowledgeCenter.h"
#include "Kivro/Memory/MemoryNav.h"
#include "Kivro/Memory/MemoryWindow.h"
#include "Kivro/Memory/TodoCenter.h"
#include "Kivro/Platform/KeyStore.h"
#include "Kivro/Settings/SettingsHooks.h"
#include "Kivro/Settings/SettingsWindow.h"
#include "Kivro/Settings/Updater.h"

#include "TestEnv.h"
#include "X11Driver.h"

#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstring>
#include <string>
#include <vector>

using namespace kivro;

namespace {

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    auto* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t out = reply ? reply->atom : XCB_ATOM_NONE;
    std::free(reply);
    return out;
}

std::vector<xcb_window_t> windows(xcb_connection_t* c, xcb_window_t root, const char* property) {
    std::vector<xcb_window_t> out;
    auto* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, root, atom(c, property), XCB_ATOM_WINDOW, 0, 4096), nullptr);
    if (reply) {
        const auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
        out.assign(ids, ids + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return out;
}

std::string title(xcb_connection_t* c, xcb_window_t window) {
    auto* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, atom(c, "_NET_WM_NAME"), atom(c, "UTF8_STRING"), 0, 1024), nullptr);
    std::string out;
    if (reply)
        out.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                   xcb_get_property_value_length(reply));
    std::free(reply);
    return out;
}

// What the Memory window is made with, for as long as the window lives: the process.
struct WindowParts {
    Settings settings{test::testHome() / "memory-window-settings.json"};
    HUDModel hud;
    MemoryNav nav;
    AppActions actions;
    AIClient ai{settings, Platform::keyStore(), test::testHome() / "ai.log"};
    TodoCenter todos{settings, ai, {}};
    KnowledgeCenter knowledge{{}};
    DigestCenter digests{{}};
    SettingsHooks hooks;
    Updater updater{settings, {}};
    MemoryWindow memoryWindow{[this] { return parts(); }};
    SettingsWindow settingsWindow{{settings, hooks, [this]() -> Updater& { return updater; }}, {}};

    static WindowParts& made() {
        static WindowParts* parts = new WindowParts;
        return *parts;
    }
    MemoryView::Parts parts() {
        return {.settings = settings,
                .nav = nav,
                .actions = actions,
                .hud = hud,
                .todos = todos,
                .knowledge = knowledge,
                .digests = digests,
                .store = [] { return nullptr; },
                .search = {},
                .timeline = {}};
    }
};

class MemoryWindowX11 : public ::testing::Test {
protected:
    xcb_window_t root() const { return xcb_setup_roots_iterator(xcb_get_setup(x.connection())).data->root; }
    int named(const std::string& name) {
        int count = 0;
        for (xcb_window_t w : windows(x.connection(), root(), "_NET_CLIENT_LIST"))
            count += title(x.connection(), w) == name;
        return count;
    }
    xcb_window_t active() {
        const auto ids = windows(x.connection(), root(), "_NET_ACTIVE_WINDOW");
        return ids.empty() ? 0 : ids.front();
    }
    test::X11Driver x;
};

TEST_F(MemoryWindowX11, OneWindowFrontedKeptAtItsFrameAndBehindSettings) {
    ASSERT_TRUE(x.ok());
    WindowParts& parts = WindowParts::made();
    parts.settings.set(Keys::memoryEnabled, false);
    MemoryWindow& memoryWindow = parts.memoryWindow;
    memoryWindow.show(MemorySection::todos);
    memoryWindow.show(MemorySection::todos);
    QWidget* window = memoryWindow.window();
    ASSERT_TRUE(window);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return named("Kivro Memory") == 1 && active() == window->winId(); }, 20000))
        << "windows named: " << named("Kivro Memory");

    window->move(150, 120);
    window->resize(1000, 700);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->size() == QSize(1000, 700); }, 20000));
    QTest::qWait(300);
    const QRect frame = window->geometry();
    QPointer<QWidget> closed = window;
    window->close();
    QTest::qWait(300);
    EXPECT_TRUE(closed.isNull()) << "a closed window is kept";
    memoryWindow.show(MemorySection::todos);
    window = memoryWindow.window();
    ASSERT_TRUE(window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->isVisible() && active() == window->winId(); }, 20000));
    QTest::qWait(300);
    EXPECT_EQ(window->geometry(), frame);
    EXPECT_EQ(named("Kivro Memory"), 1);

    auto* open = window->findChild<QAbstractButton*>("openSettings");
    ASSERT_TRUE(open) << "the off state offers Settings";
    // The app's slot, as KivroApp fills it.
    SettingsWindow& settingsWindow = parts.settingsWindow;
    parts.actions.showSettings = [&](std::optional<SettingsPlace> section) { settingsWindow.show(section); };
    open->click();
    parts.actions.showSettings = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return settingsWindow.window() && active() == settingsWindow.window()->winId(); }, 20000));
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(named("Kivro Memory"), 1);
    settingsWindow.window()->hide();
    window->hide();
    parts.settings.remove(Keys::memoryEnabled);
}

} // namespace
