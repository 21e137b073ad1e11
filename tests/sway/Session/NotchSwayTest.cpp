// The notch on a wlroots desktop, through the seat's own pointer (a virtual pointer device, as a
// mouse is one): clicks on the pill open it and its menu.
#include "Kivro/Base/SettingKeys.h"
#include "Kivro/Base/Settings.h"
#include "tests/platform/Linux/X11Driver.h"

#include "Gtk4Fields.h"
#include "RunningKivro.h"
#include "TestEnv.h"

#include <QProcess>

#include <gtest/gtest.h>
#include <memory>

using namespace kivro;

namespace {
// On the rig's 1920 × 1080 screen: the collapsed pill and the expanded panel.
const QRect kPill(884, 0, 152, 30);
const QRect kExpanded(680, 0, 560, 222);
constexpr int kLeftButton = 0x110, kRightButton = 0x111;

// The seat's pointer (tests/tools/virtual-pointer): a device of its own for as long as it runs.
class VirtualPointer {
public:
    VirtualPointer() {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(KIVRO_VIRTUAL_POINTER);
        m_ready = answer() == "ready";
    }
    ~VirtualPointer() {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
    }
    bool ok() const { return m_ready; }
    bool moveTo(QPoint at) { return say(QStringLiteral("move %1 %2").arg(at.x()).arg(at.y())); }
    bool click(int button = kLeftButton) { return say(QStringLiteral("click %1").arg(button)); }

private:
    bool say(const QString& line) {
        m_process.write((line + '\n').toUtf8());
        return answer() == "ok";
    }
    QByteArray answer() {
        while (!m_process.canReadLine())
            if (!m_process.waitForReadyRead(30000))
                return {};
        return m_process.readLine().trimmed();
    }
    QProcess m_process;
    bool m_ready = false;
};

constexpr std::uint32_t kEscape = 0xff1b;

class NotchOnSway : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pointer.ok());
        ASSERT_TRUE(driver.ok());
        {
            // Opened by clicks alone, not by the pointer resting on the pill.
            Settings settings(test::testHome() / ".config/Kivro/settings.json");
            settings.set(Keys::notchExpandOnHover, false);
        }
        // The pointer starts over the native app in front.
        ASSERT_TRUE(pointer.moveTo({960, 700}));
        kivro = std::make_unique<test::RunningKivro>();
        ASSERT_TRUE(kivro->waitFor("launch:done")) << kivro->stderrText().toStdString();
        ASSERT_TRUE(notchIs(kPill));
    }
    QList<QRect> shown(bool menus) {
        return driver.shownWindowsOf(static_cast<std::uint32_t>(kivro->pid()), menus);
    }
    bool notchIs(const QRect& wanted) {
        return test::waitUntil([&] { return shown(false) == QList{wanted}; }, 60000);
    }
    bool notchOpen() { return shown(false).value(0).contains(kExpanded); }
    // The pointer onto the pill, once XWayland sees it there: the desktop may hand a click that
    // follows a move at once to the window the pointer came from.
    bool onThePill(QPoint at) {
        m_at = at;
        return pointer.moveTo(at) && test::waitUntil([&] { return xPointer() == at; }, 60000);
    }
    QPoint xPointer() {
        xcb_connection_t* c = driver.connection();
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        auto* reply = xcb_query_pointer_reply(c, xcb_query_pointer(c, root), nullptr);
        const QPoint at = reply ? QPoint(reply->root_x, reply->root_y) : QPoint(-1, -1);
        std::free(reply);
        return at;
    }
    // A loaded desktop may lose a click or take seconds to show the menu: clicked again, as a user
    // would, once a while has passed with no menu.
    bool openMenu() {
        for (int attempt = 0; attempt < 6; ++attempt) {
            // A right click with the pointer still since the notch grew under it may not reach the
            // notch on sway; a user's hand moves a little before clicking again.
            if (attempt > 0 && !(pointer.moveTo(m_at + QPoint(1, 0)) && onThePill(m_at)))
                return false;
            if (!pointer.click(kRightButton))
                return false;
            if (test::waitUntil([&] { return !shown(true).isEmpty(); }, 10000))
                return true;
        }
        return false;
    }

    VirtualPointer pointer;
    test::X11Driver driver;
    // The native app in front, with the seat's keyboard.
    test::Gtk4Fields fields{"Notes", "Note"};
    std::unique_ptr<test::RunningKivro> kivro;
    // Where the pointer was last put, on the pill or the open notch.
    QPoint m_at = kPill.center();
};
} // namespace

// XWayland keeps the pointer where it last saw it over a native window while the pointer is on the
// pill, and sway keeps X's focus on the windows it manages: the pill's click opens the notch, which
// stays open, and its right click the menu. (Escape is sent through X: the seat's keys would come from a
// keyboard device made for each key, which sway gives to the app in front.)
TEST_F(NotchOnSway, ClicksOnThePillOpenTheNotchAndRightClicksItsMenu) {
    {
        ASSERT_TRUE(onThePill(kPill.center() + QPoint(-7, 0)));
        ASSERT_TRUE(pointer.click());
        ASSERT_TRUE(test::waitUntil([&] { return notchOpen(); }, 60000)) << kivro->stderrText().toStdString();
        // The open notch's right click is the menu's, and the notch is still open under it.
        ASSERT_TRUE(openMenu()) << kivro->stderrText().toStdString();
        EXPECT_TRUE(notchOpen()) << "the notch stayed open";
        driver.tap(kEscape);
        ASSERT_TRUE(test::waitUntil([&] { return shown(true).isEmpty(); }, 60000))
            << "Escape closes the menu";
        driver.tap(kEscape);
        ASSERT_TRUE(notchIs(kPill)) << "Escape closes the notch";

        // The collapsed pill's right click is the menu's too.
        ASSERT_TRUE(openMenu()) << kivro->stderrText().toStdString();
        driver.tap(kEscape);
        ASSERT_TRUE(test::waitUntil([&] { return shown(true).isEmpty(); }, 60000));
    }
}
