#include "Kivro/Settings/SettingsWindow.h"
#include "Kivro/App/AppParts.h"
#include "Kivro/Base/SettingKeys.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Pet/RarityChip.h"
#include "Kivro/Settings/SettingsView.h"

#include "AppWindows.h"
#include "Contrast.h"

#include <QCoreApplication>
#include <QImage>
#include <QListWidget>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>
#include <gtest/gtest.h>

#include <cmath>

using namespace kivro;

namespace {
SettingsWindow& settingsWindow() {
    return test::windowParts().settingsWindow();
}
} // namespace

// One window while it is open; closed, it goes with all it holds.
TEST(SettingsWindow, IsOneWhileOpenAndGoesWhenClosed) {
    settingsWindow().show();
    QPointer<QWidget> window = settingsWindow().window();
    ASSERT_NE(window, nullptr);
    settingsWindow().show();
    EXPECT_EQ(settingsWindow().window(), window);
    EXPECT_EQ(window->windowTitle(), "Kivro Settings");
    EXPECT_TRUE(window->isVisible());
    // Not resizable.
    EXPECT_EQ(window->minimumSize(), window->maximumSize());

    EXPECT_TRUE(window->close());
    EXPECT_EQ(settingsWindow().window(), nullptr);
    EXPECT_TRUE(test::windowSettings().value(Keys::settingsWindowGeometry).has_value());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull()) << "a closed window is kept";

    settingsWindow().show();
    window = settingsWindow().window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());

    // Shown again before the closed one is gone: a new one, which stays.
    window->close();
    settingsWindow().show();
    QPointer<QWidget> again = settingsWindow().window();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(again.isNull());
    EXPECT_TRUE(again->isVisible());
    again->close();
}

namespace {

struct Parts {
    QWidget* window;
    QListWidget* sections;
    QScrollArea* scroll;
    SettingsView* view;
};

Parts shownWindow() {
    settingsWindow().show();
    QWidget* window = settingsWindow().window();
    return {window, window->findChild<QListWidget*>("settingsSections"), window->findChild<QScrollArea*>(),
            window->findChild<SettingsView*>()};
}

} // namespace

TEST(SettingsWindow, TheListBesideTheFormReachesEverySectionAndFollowsTheScroll) {
    const Parts w = shownWindow();
    ASSERT_NE(w.sections, nullptr);
    ASSERT_NE(w.view, nullptr);
    QStringList listed;
    for (int row = 0; row < w.sections->count(); ++row)
        listed << w.sections->item(row)->text();
    EXPECT_EQ(listed, w.view->sectionTitles());
    QScrollBar* bar = w.scroll->verticalScrollBar();

    for (const QString& title : w.view->sectionTitles()) {
        w.sections->setCurrentRow(static_cast<int>(w.view->sectionTitles().indexOf(title)));
        const int top = w.view->section(title)->mapTo(w.scroll->viewport(), QPoint()).y();
        if (bar->value() < bar->maximum())
            EXPECT_TRUE(top >= 0 && top <= 24)
                << title.toStdString() << " starts " << top << " down the view";
        else
            EXPECT_TRUE(top >= 0 && top < w.scroll->viewport()->height())
                << title.toStdString() << " is out of view";
        EXPECT_EQ(w.sections->currentItem()->text(), title) << "a jump keeps the chosen row";
    }

    // Scrolling marks the section being read, and the last one at the end of the form.
    bar->setValue(w.view->section("Clipboard")->y());
    EXPECT_EQ(w.sections->currentItem()->text(), "Clipboard");
    bar->setValue(bar->maximum());
    EXPECT_EQ(w.sections->currentItem()->text(), w.view->sectionTitles().last());
    bar->setValue(0);
    EXPECT_EQ(w.sections->currentRow(), 0);

    // Scrolled through from the top to the end, every section is marked in turn, the ones too
    // near the end to reach the top of the view too.
    QStringList marked;
    for (int value = 0; value <= bar->maximum(); value += 4) {
        bar->setValue(value);
        if (const QString now = w.sections->currentItem()->text(); marked.isEmpty() || marked.last() != now)
            marked << now;
    }
    bar->setValue(bar->maximum());
    if (const QString end = w.sections->currentItem()->text(); marked.last() != end)
        marked << end;
    EXPECT_EQ(marked, w.view->sectionTitles());
    bar->setValue(0);
    w.window->hide();
}

TEST(SettingsWindow, TheMemoryForAIAppsHasItsOwnEntryAfterTheAgents) {
    const Parts w = shownWindow();
    const QStringList titles = w.view->sectionTitles();
    ASSERT_TRUE(titles.contains("AI Agents"));
    EXPECT_EQ(titles.indexOf("Memory for AI apps"), titles.indexOf("AI Agents") + 1);
    w.sections->setCurrentRow(static_cast<int>(titles.indexOf("Memory for AI apps")));
    const int top = w.view->section("Memory for AI apps")->mapTo(w.scroll->viewport(), QPoint()).y();
    EXPECT_TRUE(top >= 0 && top < w.scroll->viewport()->height());
    w.window->hide();
}

TEST(SettingsWindow, ShownForASectionItOpensAtThatSection) {
    const Parts w = shownWindow();
    w.window->hide();
    const struct {
        SettingsPlace place;
        const char* title;
    } cases[] = {{SettingsPlace::memory, "Memory (beta)"},
                 {SettingsPlace::agents, "AI Agents"},
                 {SettingsPlace::pet, "Pet"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        settingsWindow().show(c.place);
        EXPECT_TRUE(w.window->isVisible());
        ASSERT_NE(w.sections->currentItem(), nullptr);
        EXPECT_EQ(w.sections->currentItem()->text(), c.title);
        const int top = w.view->section(c.title)->mapTo(w.scroll->viewport(), QPoint()).y();
        EXPECT_TRUE(top >= 0 && top <= 24) << c.title << " starts " << top << " down the view";
        w.window->hide();
    }
    settingsWindow().show();
    EXPECT_EQ(w.sections->currentItem()->text(), "Pet") << "shown plainly, the window stays where it was";
    w.window->hide();
}

TEST(SettingsWindow, IsDarkAndEveryRarityChipReadsAtLeastFourAndAHalfToOne) {
    const Parts w = shownWindow();
    w.scroll->verticalScrollBar()->setValue(0);
    auto* chip = w.view->findChild<RarityChip*>();
    ASSERT_NE(chip, nullptr);
    const QImage form = w.window->grab().toImage();
    EXPECT_LT(test::luminance(form.pixelColor(w.scroll->mapTo(w.window, QPoint(4, 4)))), 0.02)
        << "the form is dark";
    EXPECT_LT(test::luminance(form.pixelColor(w.sections->mapTo(w.window, QPoint(4, 4)))), 0.02)
        << "so is the list";

    for (Rarity rarity : {Rarity::common, Rarity::uncommon, Rarity::rare, Rarity::legendary}) {
        chip->set(rarity, false);
        const QImage shot = w.window->grab().toImage();
        // Inside the capsule, past its outline and before its text.
        const QColor fill = shot.pixelColor(chip->mapTo(w.window, QPoint(4, chip->height() / 2)));
        EXPECT_GE(test::contrast(RarityChip::color(rarity), fill), 4.5)
            << RarityChip::text(rarity, false).toStdString() << " on " << fill.name().toStdString();
    }
    w.window->hide();
}
