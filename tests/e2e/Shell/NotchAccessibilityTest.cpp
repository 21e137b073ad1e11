#include "tests/platform/Linux/X11Driver.h"

#include "RunningKivro.h"
#include "TestEnv.h"

#include <gtest/gtest.h>

#include "AccessibleTree.h"

using namespace kivro;

namespace {
// The program as a screen reader meets it: its controls on the accessibility bus.
test::RunningKivro accessibleKivro() {
    QProcessEnvironment env = test::RunningKivro::environment();
    env.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    return test::RunningKivro({"--no-onboarding"}, env);
}

struct Buttons {
    std::vector<std::string> named;
    // Each by its description, so a failure says which it is.
    std::vector<std::string> unnamed;
};

// The buttons of the app that show now.
Buttons showingButtons(qint64 pid) {
    Buttons out;
    AtspiAccessible* app = test::accessible::application(pid);
    test::accessible::walk(app, [&](AtspiAccessible* node) {
        if (test::accessible::isButton(node) && test::accessible::isShowing(node)) {
            const std::string name = test::accessible::name(node);
            if (name.empty())
                out.unnamed.push_back(test::accessible::description(node));
            else
                out.named.push_back(name);
        }
        return true;
    });
    if (app)
        g_object_unref(app);
    return out;
}

bool contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}
} // namespace

TEST(NotchAccessibility, EveryButtonOfTheOpenNotchIsNamedOnEveryTab) {
    atspi_init();
    test::X11Driver driver;
    ASSERT_TRUE(driver.ok());
    ASSERT_TRUE(driver.waitForWindowManager());
    driver.move(960, 800);
    test::RunningKivro kivro = accessibleKivro();
    ASSERT_TRUE(kivro.waitFor("launch:done")) << kivro.stderrText().toStdString();
    // A click on the pill opens the notch until it is dismissed.
    driver.click(960, 15);
    ASSERT_TRUE(
        test::waitUntil([&] { return contains(showingButtons(kivro.pid()).named, "Settings"); }, 10000))
        << test::accessible::tree();

    for (const char* tab : {"Home", "Chat", "Shelf", "Clipboard", "Agents", "Tools"}) {
        SCOPED_TRACE(tab);
        ASSERT_TRUE(test::accessible::pressButton(kivro.pid(), tab)) << test::accessible::tree();
        QTest::qWait(300);
        const Buttons buttons = showingButtons(kivro.pid());
        EXPECT_TRUE(contains(buttons.named, "Memory"));
        EXPECT_TRUE(contains(buttons.named, "Settings"));
        std::string unnamed;
        for (const std::string& description : buttons.unnamed)
            unnamed += " '" + description + "'";
        EXPECT_TRUE(buttons.unnamed.empty()) << "unnamed buttons:" << unnamed;
    }
}
