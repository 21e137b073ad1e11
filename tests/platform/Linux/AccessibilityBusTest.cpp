// A stuck accessibility bus: libatspi waits on it as long as libdbus lets it (25 s a call), which
// neither the app's start nor its quit may wait for.
#include "Kivro/Platform/linux/AccessibilityModule/AtspiAccessibility.h"

#include "TestEnv.h"

#include <QTest>
#include <QtGlobal>

#undef signals
#include <dbus/dbus.h>
#include <glib.h>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <future>
#include <thread>

// How libatspi attaches a connection to a GLib main context: exported, not in its headers.
extern "C" void atspi_dbus_connection_setup_with_g_main(DBusConnection* connection, GMainContext* context);

using namespace kivro;

namespace {

// A bus that takes connections and never answers them, as one whose daemon is stopped.
class SilentBus {
public:
    SilentBus() : m_path(test::makeTempDir("silent-bus") / "bus") {
        m_fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, m_path.c_str(), sizeof(address.sun_path) - 1);
        m_listening = ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
                      ::listen(m_fd, 16) == 0;
    }
    ~SilentBus() { ::close(m_fd); }
    bool listening() const { return m_listening; }
    QByteArray address() const { return QByteArray("unix:path=") + m_path.c_str(); }

private:
    std::filesystem::path m_path;
    int m_fd = -1;
    bool m_listening = false;
};

} // namespace

TEST(AccessibilityBus, OneThatNeverAnswersHoldsUpNeitherTheStartNorTheQuit) {
    SilentBus bus;
    ASSERT_TRUE(bus.listening());
    qputenv("AT_SPI_BUS_ADDRESS", bus.address());
    struct Restore {
        ~Restore() { qunsetenv("AT_SPI_BUS_ADDRESS"); }
    } restore;
    auto startAndQuit = std::async(std::launch::async, [] {
        auto accessibility = std::make_unique<AtspiAccessibility>();
        const bool available = accessibility->isAvailable();
        accessibility.reset();
        return available;
    });
    // Well before libdbus gives up on the bus.
    ASSERT_EQ(startAndQuit.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_FALSE(startAndQuit.get());
}

// libatspi hands each app's connection to the default main context, the GUI thread's; what comes
// on it is dispatched on the accessibility thread all the same, never on the GUI thread.
TEST(AccessibilityBus, AConnectionGivenTheGuiThreadsContextIsServedOnTheAccessibilityThread) {
    AtspiAccessibility accessibility;
    ASSERT_TRUE(accessibility.isAvailable());
    DBusConnection* connection = dbus_bus_get_private(DBUS_BUS_SESSION, nullptr);
    ASSERT_TRUE(connection);
    dbus_connection_set_exit_on_disconnect(connection, FALSE);
    std::atomic<bool> served = false;
    std::atomic<bool> onGuiThread = false;
    struct Seen {
        std::atomic<bool>& served;
        std::atomic<bool>& onGuiThread;
        std::thread::id gui;
    } seen{served, onGuiThread, std::this_thread::get_id()};
    dbus_connection_add_filter(
        connection,
        [](DBusConnection*, DBusMessage* message, void* data) {
            if (!dbus_message_is_signal(message, "org.example.Harbour", "Ferry"))
                return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
            auto* seen = static_cast<Seen*>(data);
            seen->onGuiThread = std::this_thread::get_id() == seen->gui;
            seen->served = true;
            return DBUS_HANDLER_RESULT_HANDLED;
        },
        &seen, nullptr);
    dbus_bus_add_match(connection, "type='signal',interface='org.example.Harbour'", nullptr);
    atspi_dbus_connection_setup_with_g_main(connection, g_main_context_default());

    DBusMessage* signal = dbus_message_new_signal("/org/example/Harbour", "org.example.Harbour", "Ferry");
    dbus_connection_send(connection, signal, nullptr);
    dbus_message_unref(signal);
    // The GUI thread runs its default context meanwhile, as the app's does.
    EXPECT_TRUE(QTest::qWaitFor([&] { return served.load(); }, 5000));
    EXPECT_FALSE(onGuiThread.load());
    // The connection stays open until the test's process ends, on the thread's context.
}
