#include "Kivro/Platform/linux/QtScreens.h"

#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

using namespace kivro;

TEST(QtScreens, ListsThePrimaryDisplayFirstWithAStableId) {
    QtScreens screens;
    const QList<ScreenInfo> list = screens.screens();
    ASSERT_FALSE(list.isEmpty());
    EXPECT_EQ(list.first().geometry, QGuiApplication::primaryScreen()->geometry());
    ASSERT_TRUE(list.first().id.has_value());
    EXPECT_EQ(screens.screens().first().id, list.first().id);
    ASSERT_TRUE(screens.mainScreen().has_value());
    EXPECT_EQ(*screens.mainScreen(), list.first());
    EXPECT_TRUE(list.first().geometry.contains(list.first().availableGeometry));
}
