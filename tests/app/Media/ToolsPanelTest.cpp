#include "Kivro/Media/ToolsPanel.h"
#include "Kivro/App/AppParts.h"

#include "../Shell/FakeDesktop.h"
#include "Kivro/App/FocusTimerPlug.h"
#include "Kivro/App/MediaPlug.h"
#include "Kivro/Base/HUDModel.h"
#include "Kivro/Base/NotchStatus.h"
#include "Kivro/Base/SettingKeys.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/FocusTimer/FocusCard.h"
#include "Kivro/FocusTimer/FocusTimer.h"
#include "Kivro/Kit/Palette.h"
#include "Kivro/Kit/PillButton.h"
#include "Kivro/Media/KeepAwake.h"
#include "Kivro/Media/QuickTools.h"
#include "Kivro/Pet/PetModel.h"
#include "TestEnv.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QMenu>
#include <gtest/gtest.h>

using namespace kivro;

namespace {
constexpr std::uint32_t kMic = 4;

class ToolsPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        desktop.sound->devices[kMic] = {"Microphone", false, 0.6, true, false, true};
        desktop.sound->defaultInput = kMic;
        // The focus card is the app's, over the app's timer and settings.
        app.settings().remove(Keys::focusMinutes);
        app.focusTimer().reset();
        tools.refreshMic();
    }
    void TearDown() override {
        app.focusTimer().reset();
        keepAwake.set(false);
        app.settings().remove(Keys::focusMinutes);
    }
    // Clicks act after the click returns.
    void click(QAbstractButton* button) {
        ASSERT_NE(button, nullptr);
        button->click();
        QCoreApplication::processEvents();
    }

    test::FakeDesktop desktop = test::FakeDesktop::install();
    AppParts app;
    Settings settings{test::testHome() / "settings.json"};
    HUDModel hud;
    NotchStatus status;
    KeepAwake keepAwake{status};
    QuickTools tools{settings, hud};
    PetModel pet{settings, hud};
};
} // namespace

TEST_F(ToolsPanelTest, TilesShowTheirServicesAndActOnThem) {
    ToolsPanel panel(settings, keepAwake, tools, petShare(app, pet), makeFocusTimerCard(app, nullptr));
    panel.resize(560, 150);
    panel.show();
    const auto& tiles = panel.tiles();
    ASSERT_EQ(tiles.size(), 6u);
    QStringList titles;
    for (ToolTile* tile : tiles)
        titles << tile->title();
    EXPECT_EQ(titles,
              (QStringList{"Keep awake", "Mute mic", "Pick color", "Screen text", "Quiet pet", "Share Tuk"}));

    click(tiles[0]);
    EXPECT_TRUE(keepAwake.isOn());
    EXPECT_TRUE(tiles[0]->isOn());
    click(tiles[0]);
    EXPECT_FALSE(tiles[0]->isOn());
    EXPECT_EQ(desktop.displaySleep->releases, 1);

    click(tiles[1]);
    EXPECT_EQ(desktop.sound->devices[kMic].muted, true);
    EXPECT_TRUE(tiles[1]->isOn());
    EXPECT_EQ(tiles[1]->title(), "Mic muted");
    EXPECT_EQ(tiles[1]->symbol(), "mic.slash.fill");
    EXPECT_EQ(hud.current()->label, "Muted");
    click(tiles[1]);
    EXPECT_EQ(hud.current(), (HUDModel::HUD{"mic.fill", std::nullopt, QString("Live"), Palette::accent()}));

    click(tiles[4]);
    EXPECT_TRUE(settings.value(Keys::petQuiet));
    EXPECT_TRUE(tiles[4]->isOn());
    EXPECT_FALSE(tiles[2]->isOn());
    EXPECT_FALSE(tiles[3]->isOn());
}

TEST_F(ToolsPanelTest, TheShareTileOffersTheCardTheClipsAndTheRecording) {
    ToolsPanel panel(settings, keepAwake, tools, petShare(app, pet), makeFocusTimerCard(app, nullptr));
    auto* menu = panel.tiles().back()->findChild<QMenu*>();
    ASSERT_NE(menu, nullptr);
    emit menu->aboutToShow();
    QStringList entries;
    for (QAction* action : menu->actions())
        entries << (action->isSeparator() ? QStringLiteral("-") + action->text() : action->text());
    EXPECT_EQ(entries,
              (QStringList{"Share Tuk's Card\u2026", "-Make a Clip (MP4 + GIF)", "Snack time", "Dance party",
                           "Pet me", "AI agent done", "Level up", "-", "Record My Notch (6 s)\u2026"}));
}

TEST_F(ToolsPanelTest, AMicrophoneMutedElsewhereShowsWhenTheTabOpens) {
    ToolsPanel panel(settings, keepAwake, tools, petShare(app, pet), makeFocusTimerCard(app, nullptr));
    desktop.sound->devices[kMic].muted = true;
    EXPECT_FALSE(panel.tiles()[1]->isOn());
    panel.show();
    EXPECT_TRUE(panel.tiles()[1]->isOn());
    EXPECT_EQ(panel.tiles()[1]->title(), "Mic muted");
}

TEST_F(ToolsPanelTest, ARefusedMuteShowsTheMicrophoneAsItIs) {
    ToolsPanel panel(settings, keepAwake, tools, petShare(app, pet), makeFocusTimerCard(app, nullptr));
    panel.show();
    desktop.sound->refuseWrites = true;
    click(panel.tiles()[1]);
    EXPECT_FALSE(panel.tiles()[1]->isOn());
    EXPECT_EQ(hud.current()->label, "Live");
}

TEST_F(ToolsPanelTest, TheFocusCardFollowsTheTimer) {
    ToolsPanel panel(settings, keepAwake, tools, petShare(app, pet), makeFocusTimerCard(app, nullptr));
    panel.show();
    FocusCard& card = *qobject_cast<FocusCard*>(panel.card());
    EXPECT_EQ(card.title(), "Focus timer");
    EXPECT_EQ(card.timeText(), "25:00");
    EXPECT_FALSE(card.timeIsPrimary());
    EXPECT_EQ(card.buttonTitles(), (QStringList{"Start", "25m", "50m"}));
    EXPECT_EQ(card.todayText(), "");
    auto symbolOf = [&](const QString& title) {
        return static_cast<PillButton*>(card.button(title))->symbol();
    };
    EXPECT_EQ(symbolOf("25m"), "checkmark");
    EXPECT_EQ(symbolOf("50m"), "clock");

    click(card.button("50m"));
    EXPECT_EQ(app.settings().find(Keys::focusMinutes).value_or(0), 50);
    EXPECT_EQ(card.timeText(), "50:00");
    EXPECT_EQ(symbolOf("50m"), "checkmark");
    EXPECT_EQ(symbolOf("25m"), "clock");
    app.settings().set(Keys::focusMinutes, 30);
    EXPECT_EQ(symbolOf("25m"), "clock");
    EXPECT_EQ(symbolOf("50m"), "clock");
    EXPECT_EQ(card.timeText(), "30:00");
    app.settings().set(Keys::focusMinutes, 90);
    EXPECT_EQ(card.timeText(), "1:30:00");
    app.settings().set(Keys::focusMinutes, 25);

    click(card.button("Start"));
    EXPECT_EQ(card.title(), "Focusing");
    EXPECT_EQ(card.buttonTitles(), (QStringList{"Pause", "Reset"}));
    EXPECT_TRUE(card.timeIsPrimary());
    desktop.clock->advance(1.0);
    QCoreApplication::processEvents();
    click(card.button("Pause"));
    EXPECT_EQ(card.buttonTitles(), (QStringList{"Resume", "Reset"}));
    EXPECT_FALSE(card.timeIsPrimary());
    const QString standing = card.timeText();
    EXPECT_EQ(standing, "24:59");

    click(card.button("Resume"));
    desktop.clock->advance(1499);
    EXPECT_EQ(card.title(), "Break");
    EXPECT_EQ(card.todayText(), "1 today");
    click(card.button("Reset"));
    EXPECT_EQ(card.title(), "Focus timer");
    EXPECT_EQ(card.buttonTitles(), (QStringList{"Start", "25m", "50m"}));
}

TEST_F(ToolsPanelTest, EveryTileTitleIsDrawnInOneSize) {
    ToolsPanel panel(settings, keepAwake, tools, petShare(app, pet), makeFocusTimerCard(app, nullptr));
    panel.resize(560, 150);
    panel.show();
    QCoreApplication::processEvents();
    // The ink of a title as wide as the title at the full size would be: the size it is drawn in.
    QList<double> scales;
    for (ToolTile* tile : panel.tiles()) {
        QImage image(tile->size(), QImage::Format_ARGB32);
        image.fill(Qt::black);
        tile->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        int first = image.width(), last = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 38; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) > 128) {
                    first = std::min(first, x);
                    last = std::max(last, x);
                }
        ASSERT_GT(last, first) << tile->title().toStdString();
        scales << (last - first + 1) /
                      QFontMetricsF(Palette::font(11, QFont::DemiBold)).horizontalAdvance(tile->title());
    }
    const auto [low, high] = std::minmax_element(scales.begin(), scales.end());
    EXPECT_LT(*high - *low, 0.07) << "the smallest title is drawn at " << *low << " of the largest's "
                                  << *high;
}
