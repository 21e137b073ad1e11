#include "Kivro/Settings/SettingsWindow.h"
#include "Kivro/Settings/Settings.h"

#include <QWidget>
#include <gtest/gtest.h>

using namespace kivro;

TEST(SettingsWindow, IsMadeOnceHiddenOnCloseAndShownAgain) {
    SettingsWindow::show();
    QWidget* window = SettingsWindow::window();
    ASSERT_NE(window, nullptr);
    SettingsWindow::show();
    EXPECT_EQ(SettingsWindow::window(), window);
    EXPECT_EQ(window->windowTitle(), "Kivro Settings");
    EXPECT_TRUE(window->isVisible());
    // Not resizable.
    EXPECT_EQ(window->minimumSize(), window->maximumSize());

    EXPECT_TRUE(window->close());
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(Settings::shared().dataValue("KivroSettings").has_value());

    SettingsWindow::show();
    EXPECT_EQ(SettingsWindow::window(), window);
    EXPECT_TRUE(window->isVisible());
    window->hide();
}
