#include "tests/platform/Linux/X11Driver.h"

#include "KivroCore/Support/Paths.h"

#include "RunningKivro.h"
#include "TestEnv.h"

#include <QProcess>
#include <gtest/gtest.h>

#include <algorithm>

using namespace kivro;

namespace {
// The columns of `area` on the screen that hold the accent green of the status wing's glyphs, as
// [first, last]; {-1, -1} when none does.
std::pair<int, int> greenColumns(test::X11Driver& driver, const QRect& area) {
    const std::vector<std::uint32_t> pixels = driver.screenPixels(area);
    int first = -1, last = -1;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const int r = (pixels[i] >> 16) & 0xff, g = (pixels[i] >> 8) & 0xff, b = pixels[i] & 0xff;
        if (g < 120 || g < r + 40 || g < b + 80)
            continue;
        const int x = static_cast<int>(i % static_cast<std::size_t>(area.width()));
        first = first < 0 ? x : std::min(first, x);
        last = std::max(last, x);
    }
    return {first, last};
}

int greenWidth(test::X11Driver& driver, const QRect& area) {
    const auto [first, last] = greenColumns(driver, area);
    return first < 0 ? 0 : last - first + 1;
}
} // namespace

// The collapsed notch's trailing wing follows Memory and the coding agents of the running program.
TEST(KivroStatusWing, ShowsTheMemoryDotThenTheMarkOfAnAgentAtWork) {
    test::X11Driver driver;
    ASSERT_TRUE(driver.ok());
    ASSERT_TRUE(driver.waitForWindowManager());
    driver.move(960, 800);
    test::writeFile(paths::configFolder() / "settings.json", R"({"memoryEnabled": true})");
    test::RunningKivro kivro;
    ASSERT_TRUE(kivro.waitFor("launch:done")) << kivro.stderrText().toStdString();
    // The pill's trailing half, right of the pet; the rig's screen has no top panel.
    const QRect wing(962, 0, 74, 30);

    ASSERT_TRUE(test::waitUntil([&] { return greenWidth(driver, wing) > 0; }, 10000))
        << "the Memory dot while capture runs";
    EXPECT_LE(greenWidth(driver, wing), 6) << "the dot alone";

    QProcess hook;
    hook.start("perl",
               {QString::fromStdString((test::sourceDir() / "resources/kivro-agent").string()), "claude",
                R"({"hook_event_name":"UserPromptSubmit","session_id":"e2e","cwd":"/work/kivro"})"});
    ASSERT_TRUE(hook.waitForFinished(10000));
    EXPECT_TRUE(test::waitUntil([&] { return greenWidth(driver, wing) >= 14; }, 5000))
        << "the sparkles of a session at work beside the dot; green over " << greenWidth(driver, wing);
}
