// The running app ticks a to-do off when the window the user looks at shows it done: capture
// stores the window's text, the tick-off finds the done signal in it and saves the to-do.
#include "KivroCore/Memory/Store/MemoryStore.h"

#include "RunningKivro.h"
#include "TestEnv.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

using namespace kivro;

namespace {

std::optional<MemoryTodo> storedTodo(const std::filesystem::path& file, std::int64_t id) {
    MemoryStore store(file, true);
    for (MemoryTodo& todo : store.knowledge().todos(MemoryTodo::allStatuses, 10))
        if (todo.id == id)
            return todo;
    return std::nullopt;
}

TEST(KivroTodos, AWindowShowingAToDoDoneTicksItOff) {
    const auto home = test::testHome();
    test::writeFile(home / ".config/Kivro/settings.json", R"({"memoryEnabled": true})");
    const auto file = home / ".local/share/Kivro/memory.sqlite";
    std::int64_t id = 0;
    {
        MemoryStore store(file, false);
        MemoryTodo todo("Order the new office chairs", "asked in chat", MemoryTodo::Status::suggested, 0.9,
                        "Slack", "general", std::nullopt, std::nullopt, {}, dates::now(), std::nullopt,
                        MemoryTodo::DoneSignal{"page_contains", "order shipped | tracking number"});
        id = store.knowledge().insertTodo(todo, {});
    }

    test::RunningKivro kivro;
    ASSERT_TRUE(kivro.waitFor("launch:todoCenter")) << kivro.stderrText().toStdString();
    ASSERT_TRUE(kivro.waitFor("launch:done"));
    test::writeFile(home / "labels.txt", "Your order shipped today\nTracking number 1Z999\n");
    QProcess shop;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    shop.setProcessEnvironment(env);
    shop.start(KIVRO_A11Y_FIXTURE, {"--labels-file", QString::fromStdString((home / "labels.txt").string()),
                                    "--title", "Order status"});
    ASSERT_TRUE(shop.waitForStarted());
    // Capture waits while the user is away; a long suite can leave the display without input for
    // minutes, so the user moves the pointer as they look at the window.
    QProcess::execute("xdotool",
                      {"mousemove_relative", "--", "1", "0", "mousemove_relative", "--", "-1", "0"});

    // On a loaded machine the first capture may read the window before its labels are on the bus,
    // or cut the walk short; the half-minute backstop capture then reads it whole.
    std::optional<MemoryTodo> ticked;
    for (QDeadlineTimer deadline(std::chrono::seconds(75)); !deadline.hasExpired();) {
        ticked = storedTodo(file, id);
        if (ticked && ticked->status == MemoryTodo::Status::autoDone)
            break;
        QTest::qWait(100);
    }
    shop.terminate();
    shop.waitForFinished(5000);
    EXPECT_TRUE(kivro.stop()) << kivro.stderrText().toStdString();
    ASSERT_TRUE(ticked);
    EXPECT_EQ(ticked->status, MemoryTodo::Status::autoDone) << kivro.stderrText().toStdString();
    EXPECT_EQ(ticked->previousStatus, MemoryTodo::Status::suggested);
    EXPECT_EQ(ticked->resolvedBy, "auto");
    EXPECT_EQ(MemoryStore(file, true).knowledge().evidence(id).size(), 1u);
}

} // namespace
