// What the app keeps of the windows a user opened and closed: the built app on the rig's private
// desktop, driven through XTest as a user would, its memory read after it settled
// - at rest after the start;
// - after a round of the notch's tabs (each shown, then switched through back and forth), the
//   Memory window and the Settings window, each opened and closed again (goal: at most
//   kRetainedGoalMB more than at rest);
// - after two more rounds (goal: at most kGrowthGoalMB more than after the first).
// Memory here is what the process alone holds: its anonymous pages and the shared-memory images
// the X server draws its windows from. The libraries' code and data read from disk are left out:
// the system reclaims them as it needs.
// Runs inside tools/test-session.sh, which it starts itself, with a private home for the app.
#include "RigSupport.h"

#include <benchmark/benchmark.h>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <fcntl.h>

extern char** environ;

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr double kRetainedGoalMB = 3;
constexpr double kGrowthGoalMB = 0.5;
constexpr int kLaterRounds = 2;

namespace keysym {
constexpr std::uint32_t up = 0xff52, enter = 0xff0d, escape = 0xff1b, f4 = 0xffc1, altL = 0xffe9;
} // namespace keysym

// The rig's screen is 1920 wide at scale 1: the notch hangs at the top centre, and the open notch's
// six tab buttons sit at these offsets from the centre, 32 apart.
constexpr int kCentre = 960;
constexpr int kFirstTab = -253;
constexpr int kTabStep = 32;
constexpr int kTabs = 6;
constexpr int kTabPasses = 20;

// A client of the rig's display that reads window titles and types and clicks through XTest.
class Desktop {
public:
    Desktop() {
        m_connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_connection))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        m_symbols = xcb_key_symbols_alloc(m_connection);
    }
    ~Desktop() {
        if (m_symbols)
            xcb_key_symbols_free(m_symbols);
        xcb_disconnect(m_connection);
    }
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    bool ok() const { return !xcb_connection_has_error(m_connection) && m_symbols; }

    void click(int x, int y, std::uint8_t button = 1) {
        xcb_test_fake_input(m_connection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_root,
                            static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 0);
        xcb_test_fake_input(m_connection, XCB_BUTTON_PRESS, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(m_connection, XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(m_connection);
    }
    void move(int x, int y) {
        xcb_test_fake_input(m_connection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_root,
                            static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 0);
        xcb_flush(m_connection);
    }
    // Taps `sym` while `modifier` (if any) is held.
    void tap(std::uint32_t sym, std::uint32_t modifier = 0) {
        if (modifier)
            key(modifier, true);
        key(sym, true);
        key(sym, false);
        if (modifier)
            key(modifier, false);
        xcb_flush(m_connection);
    }

    // Whether a window titled `title` (or a frame around one) is shown.
    bool shows(const std::string& title) { return showsBelow(m_root, title); }

private:
    void key(std::uint32_t sym, bool press) {
        std::unique_ptr<xcb_keycode_t, decltype(&std::free)> codes(
            xcb_key_symbols_get_keycode(m_symbols, sym), &std::free);
        if (codes)
            xcb_test_fake_input(m_connection, press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, codes.get()[0],
                                XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }

    bool showsBelow(xcb_window_t window, const std::string& title) {
        std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, window), nullptr), &std::free);
        if (!tree)
            return false;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
                xcb_get_window_attributes_reply(
                    m_connection, xcb_get_window_attributes(m_connection, children[i]), nullptr),
                &std::free);
            if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
                continue;
            if (titleOf(children[i]) == title || showsBelow(children[i], title))
                return true;
        }
        return false;
    }

    std::string titleOf(xcb_window_t window) {
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
            xcb_get_property_reply(
                m_connection,
                xcb_get_property(m_connection, 0, window, XCB_ATOM_WM_NAME, XCB_ATOM_ANY, 0, 256), nullptr),
            &std::free);
        if (!reply)
            return {};
        return {static_cast<const char*>(xcb_get_property_value(reply.get())),
                static_cast<std::size_t>(xcb_get_property_value_length(reply.get()))};
    }

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = 0;
    xcb_key_symbols_t* m_symbols = nullptr;
};

Desktop& desktop() {
    static Desktop instance;
    return instance;
}

bool waitUntil(const auto& done, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (!done()) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

// What the process alone holds, in MB: its anonymous pages and the shared-memory segments mapped
// into it (the X server's window images).
double heldMB(pid_t pid) {
    std::ifstream smaps("/proc/" + std::to_string(pid) + "/smaps");
    double kb = 0;
    bool counted = false;
    for (std::string line; std::getline(smaps, line);) {
        std::istringstream words(line);
        std::string first;
        words >> first;
        if (first.find('-') != std::string::npos && first.back() != ':') {
            // A mapping's header: address, permissions, offset, device, inode, then its path, if any.
            std::string skip, path;
            words >> skip >> skip >> skip >> skip;
            std::getline(words >> std::ws, path);
            counted = path.empty() || path.starts_with('[') || path.starts_with("/SYSV") ||
                      path.find("(deleted)") != std::string::npos;
        } else if (counted && first == "Rss:") {
            double value = 0;
            words >> value;
            kb += value;
        }
    }
    return kb / 1024;
}

pid_t launch() {
    char* argv[] = {const_cast<char*>(KIVRO_APP_BINARY), const_cast<char*>("--no-onboarding"), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, KIVRO_APP_BINARY, &actions, nullptr, argv, environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

void stop(pid_t pid) {
    ::kill(pid, SIGTERM);
    if (!waitUntil([pid] { return ::waitpid(pid, nullptr, WNOHANG) == pid; }, 5s)) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
}

// Opens the window through the notch's menu (the rig has no tray): `ups` presses of Up from the
// menu's end reach its item. Then closes it with the window manager's Alt+F4. False when it
// would not open or close.
bool openAndClose(const std::string& title, int ups) {
    Desktop& d = desktop();
    for (int attempt = 0; attempt < 10 && !d.shows(title); ++attempt) {
        d.click(kCentre, 15, 3);
        std::this_thread::sleep_for(400ms);
        for (int i = 0; i < ups; ++i)
            d.tap(keysym::up);
        d.tap(keysym::enter);
        waitUntil([&] { return d.shows(title); }, 2s);
    }
    if (!d.shows(title))
        return false;
    std::this_thread::sleep_for(1500ms); // drawn and settled
    d.tap(keysym::f4, keysym::altL);
    return waitUntil([&] { return !d.shows(title); }, 5s);
}

bool round() {
    Desktop& d = desktop();
    d.click(kCentre, 15);
    std::this_thread::sleep_for(1s);
    // Each tab once to show it, then back and forth as a user looks around: every switch redraws
    // the tab bar.
    for (int pass = 0; pass < kTabPasses; ++pass)
        for (int tab = 0; tab < kTabs; ++tab) {
            d.click(kCentre + kFirstTab + tab * kTabStep, 15);
            std::this_thread::sleep_for(pass == 0 ? 800ms : 50ms);
        }
    d.tap(keysym::escape);
    d.move(kCentre, 700);
    std::this_thread::sleep_for(1s);
    // "Memory…" is the third item from the menu's end, "Settings…" the second.
    return openAndClose("Kivro Memory", 3) && openAndClose("Kivro Settings", 2);
}

struct Results {
    double rest = 0, first = 0, later = 0;
    bool failed = false;
};

Results& results() {
    static Results instance;
    return instance;
}

void WindowsOpenedAndClosed(benchmark::State& state) {
    for (auto _ : state) {
        const pid_t pid = launch();
        const auto settle = [pid] {
            std::this_thread::sleep_for(4s);
            return heldMB(pid);
        };
        if (pid < 0 || !waitUntil([] { return desktop().shows("Kivro"); }, 30s)) {
            state.SkipWithError("the notch did not show");
            results().failed = true;
            if (pid > 0)
                stop(pid);
            return;
        }
        results().rest = settle();
        bool ok = round();
        results().first = settle();
        for (int i = 0; i < kLaterRounds && ok; ++i)
            ok = round();
        results().later = settle();
        stop(pid);
        if (!ok) {
            state.SkipWithError("a window did not open or close");
            results().failed = true;
            return;
        }
        state.SetIterationTime(1);
    }
    state.counters["rest_MB"] = results().rest;
    state.counters["first_round_MB"] = results().first;
    state.counters["later_rounds_MB"] = results().later;
}

} // namespace

BENCHMARK(WindowsOpenedAndClosed)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

int main(int argc, char** argv) {
    if (!kivro::bench::runInRig(argc, argv, "KIVRO_WINDOW_MEMORY_BENCH_SESSION",
                                [] { return desktop().ok() ? nullptr : "no X display with XTest"; }) ||
        results().failed)
        return 1;

    const Results& r = results();
    const double retained = r.first - r.rest;
    const double growth = r.later - r.first;
    const bool retainedMet = retained <= kRetainedGoalMB;
    const bool growthMet = growth <= kGrowthGoalMB;
    std::fprintf(stderr, "\nheld by the app (anonymous and shared-memory pages): %.1f MB at rest\n", r.rest);
    std::fprintf(stderr, "%-44s %6.1f MB  goal <= %.1f MB %s\n", "kept after a round of tabs and windows",
                 retained, kRetainedGoalMB, retainedMet ? "met" : "MISSED");
    std::fprintf(stderr, "%-44s %6.1f MB  goal <= %.1f MB %s\n", "grown over two more rounds", growth,
                 kGrowthGoalMB, growthMet ? "met" : "MISSED");
    return retainedMet && growthMet ? 0 : 1;
}
