#include "Kivro/Platform/linux/X11ClipboardOwner.h"
#include "Kivro/Platform/SystemClipboard.h"

#include "X11Driver.h"

#include <QFileInfo>
#include <QMimeData>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace kivro;

namespace {

// Another client of the display that takes the clipboard with a window of its choosing, as
// toolkits do with hidden windows of their own.
class OtherClient {
public:
    OtherClient() : m_c(m_driver.connection()) {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
    }
    bool ok() const { return m_driver.ok(); }

    xcb_window_t window() {
        const xcb_window_t w = xcb_generate_id(m_c);
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, w, m_root, -10, -10, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        return w;
    }
    void setClass(xcb_window_t w, const std::string& instance, const std::string& name) {
        const std::string value = instance + '\0' + name + '\0';
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            static_cast<std::uint32_t>(value.size()), value.data());
    }
    void setPid(xcb_window_t w, std::uint32_t pid) {
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, w, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1,
                            &pid);
    }
    void setLeader(xcb_window_t w, xcb_window_t leader) {
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, w, atom("WM_CLIENT_LEADER"), XCB_ATOM_WINDOW, 32, 1,
                            &leader);
    }
    void takeClipboard(xcb_window_t w) {
        xcb_set_selection_owner(m_c, w, atom("CLIPBOARD"), XCB_CURRENT_TIME);
        m_driver.sync();
    }

private:
    xcb_atom_t atom(const char* name) {
        auto* r = xcb_intern_atom_reply(
            m_c, xcb_intern_atom(m_c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
        std::free(r);
        return a;
    }

    test::X11Driver m_driver;
    xcb_connection_t* m_c;
    xcb_window_t m_root = 0;
};

} // namespace

TEST(X11ClipboardOwner, TheAppOfTheOwnersWindowOrItsClientLeaderIsTheOneThatCopied) {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "no X display";
    // In front all along: a window of yet another program.
    test::FullScreenClient front(true);
    OtherClient other;
    ASSERT_TRUE(other.ok());
    X11ClipboardOwner owner;

    const xcb_window_t notes = other.window();
    other.setClass(notes, "notes", "Notes");
    other.takeClipboard(notes);
    auto app = owner.app();
    ASSERT_TRUE(app);
    EXPECT_EQ(app->name, "Notes");
    EXPECT_EQ(app->window, notes);

    // A hidden window that names only its client leader.
    const xcb_window_t leader = other.window();
    other.setClass(leader, "draw", "Draw");
    const xcb_window_t hidden = other.window();
    other.setLeader(hidden, leader);
    other.takeClipboard(hidden);
    app = owner.app();
    ASSERT_TRUE(app);
    EXPECT_EQ(app->name, "Draw");

    // A window that gives only its process: the program's name.
    const xcb_window_t process = other.window();
    other.setPid(process, static_cast<std::uint32_t>(front.pid()));
    other.takeClipboard(process);
    app = owner.app();
    ASSERT_TRUE(app);
    EXPECT_EQ(app->pid, front.pid());
    EXPECT_EQ(app->name, QFileInfo(KIVRO_FULLSCREEN_WINDOW).fileName().toStdString());

    // A window that tells nothing, and no owner at all: nobody is credited.
    other.takeClipboard(other.window());
    EXPECT_FALSE(owner.app());
    other.takeClipboard(XCB_WINDOW_NONE);
    EXPECT_FALSE(owner.app());
}

TEST(X11ClipboardOwner, KivrosOwnCopyIsKivros) {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "no X display";
    auto* offer = new QMimeData;
    offer->setText("/home/u/report.pdf");
    SystemClipboard& clipboard = Platform::systemClipboard();
    const std::uint64_t before = clipboard.changeCount();
    clipboard.copy(offer);
    QTest::qWait(100);
    EXPECT_EQ(clipboard.changeCount(), before + 1);
    const auto app = clipboard.ownerApp();
    ASSERT_TRUE(app);
    EXPECT_EQ(app->appId, "com.nelu.kivro");
    EXPECT_EQ(app->name, "Kivro");
}
