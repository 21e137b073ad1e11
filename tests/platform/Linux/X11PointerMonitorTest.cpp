#include "X11Driver.h"

#include "Kivro/Platform/linux/X11PointerMonitor.h"

#include <gtest/gtest.h>

using namespace kivro;
using namespace kivro::test;
using Event = PointerMonitor::Event;

namespace {
class X11PointerMonitorTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(driver.ok());
        ASSERT_TRUE(monitor.start());
        QObject::connect(&monitor, &PointerMonitor::pointerEvent, [this](Event e) { seen << e; });
        driver.move(5, 5);
        QTest::qWait(100);
        seen.clear();
    }

    X11Driver driver;
    X11PointerMonitor monitor;
    QList<Event> seen;
};
} // namespace

TEST_F(X11PointerMonitorTest, ReportsMovesWithTheirPosition) {
    for (int x = 100; x <= 140; x += 10)
        driver.move(x, 200);
    ASSERT_TRUE(waitUntil([&] { return monitor.position() == QPointF(140, 200); }));
    QTest::qWait(100);
    // Moves that arrive together are told once; never more often than they happened.
    EXPECT_GE(seen.count(Event::Moved), 1);
    EXPECT_LE(seen.count(Event::Moved), 5);
    EXPECT_EQ(seen.count(), seen.count(Event::Moved));
}

TEST_F(X11PointerMonitorTest, ReportsTheLeftButtonAndDragsInOrder) {
    driver.move(300, 300);
    driver.button(true);
    driver.move(340, 300);
    driver.button(false);
    ASSERT_TRUE(waitUntil([&] { return seen.contains(Event::LeftUp); }));
    seen.removeAll(Event::Moved);
    EXPECT_EQ(seen, (QList<Event>{Event::LeftDown, Event::LeftDragged, Event::LeftUp}));
}

TEST_F(X11PointerMonitorTest, CountsDragsStartingAnywhere) {
    const std::uint64_t before = monitor.dragChangeCount();
    // What a drag source does first: take the drag-and-drop selection.
    xcb_connection_t* c = driver.connection();
    const xcb_window_t source = xcb_generate_id(c);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, source, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    auto* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 13, "XdndSelection"), nullptr);
    xcb_set_selection_owner(c, source, atom->atom, XCB_CURRENT_TIME);
    std::free(atom);
    driver.sync();
    EXPECT_TRUE(waitUntil([&] { return monitor.dragChangeCount() == before + 1; }));
    xcb_destroy_window(c, source);
    driver.sync();
}
