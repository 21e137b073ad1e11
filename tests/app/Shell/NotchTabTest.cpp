#include "FakeDesktop.h"

#include "Kivro/Base/NotchState.h"
#include "Kivro/Base/NotchStatus.h"
#include "Kivro/Base/NotchTab.h"
#include "Kivro/Shell/TabBar.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace kivro;

TEST(NotchTab, RawValuesAndTheBarLeavesOutEdit) {
    EXPECT_EQ(toString(NotchTab::edit), "edit");
    EXPECT_EQ(toString(NotchTab::clipboard), "clipboard");
    ASSERT_EQ(allNotchTabs().size(), 7u);
    EXPECT_EQ(allNotchTabs().back(), NotchTab::edit);
    const std::vector<NotchTab> bar = {NotchTab::home,      NotchTab::chat,   NotchTab::shelf,
                                       NotchTab::clipboard, NotchTab::agents, NotchTab::tools};
    EXPECT_EQ(notchTabBar(), bar);
}

TEST(NotchState, SettingAnEqualValueNotifiesNobody) {
    NotchState state;
    QSignalSpy expanded(&state, &NotchState::expandedChanged);
    QSignalSpy geometry(&state, &NotchState::geometryChanged);
    QSignalSpy tab(&state, &NotchState::tabChanged);
    state.setExpanded(false);
    state.setGeometry(NotchGeometry());
    state.setTab(NotchTab::home);
    EXPECT_EQ(expanded.count() + geometry.count() + tab.count(), 0);
    state.setExpanded(true);
    state.setTab(NotchTab::agents);
    EXPECT_EQ(expanded.count(), 1);
    EXPECT_EQ(tab.count(), 1);
}

TEST(TabBar, AClickSelectsItsTabAndEditHasNoButton) {
    NotchState state;
    NotchStatus status;
    TabBar bar(state, status);
    bar.show();
    EXPECT_EQ(bar.button(NotchTab::edit), nullptr);
    QAbstractButton* tools = bar.button(NotchTab::tools);
    ASSERT_NE(tools, nullptr);
    EXPECT_EQ(tools->toolTip(), "Tools");
    EXPECT_EQ(tools->size(), QSize(30, 22));
    QTest::mouseClick(tools, Qt::LeftButton, {}, QPoint(15, 11));
    EXPECT_EQ(state.tab(), NotchTab::tools);

    state.setTab(NotchTab::edit);
    QTest::mouseClick(bar.button(NotchTab::chat), Qt::LeftButton, {}, QPoint(15, 11));
    EXPECT_EQ(state.tab(), NotchTab::chat);
}
