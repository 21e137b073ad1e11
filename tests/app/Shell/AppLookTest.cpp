#include "Kivro/Kit/AppLook.h"
#include "Kivro/App/MenuBarMenu.h"
#include "Kivro/Base/SettingKeys.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Kit/AppStyle.h"
#include "Kivro/Kit/Palette.h"
#include "Kivro/Kit/SettingsLook.h"
#include "Kivro/Memory/MemoryWindow.h"
#include "Kivro/Pet/ClipEncoders.h"
#include "Kivro/Pet/ClipExport.h"
#include "Kivro/Pet/NotchRecorder.h"
#include "Kivro/Pet/PetCorner.h"
#include "Kivro/Pet/PetModel.h"
#include "Kivro/Pet/SkinEditor.h"
#include "Kivro/Pet/SkinLibrary.h"
#include "Kivro/Settings/Updater.h"

#include "AppLookScope.h"
#include "Contrast.h"
#include "MenuBarParts.h"
#include "TestEnv.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QFileDialog>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string_view>

using namespace kivro;

namespace {

// Each ground the app draws text or controls on, and the palettes it gives its windows.
struct Ground {
    const char* name;
    QColor colour;
};

std::vector<Ground> grounds() {
    const QPalette app = AppLook::palette(), menus = AppLook::menuPalette(), memory = MemoryWindow::palette();
    return {{"window", app.color(QPalette::Window)},
            {"field", app.color(QPalette::Base)},
            {"Settings card", test::laidOver(Palette::well(), app.color(QPalette::Window))},
            {"Settings sidebar", SettingsLook::sidebar()},
            {"menu", menus.color(QPalette::Window)},
            {"Memory window", memory.color(QPalette::Window)},
            {"Memory list", memory.color(QPalette::Base)},
            // The drop basket's card is nearly opaque black over whatever the desktop shows.
            {"drop basket over white", test::laidOver(QColor(0, 0, 0, int(0.92 * 255)), Qt::white)}};
}

// The strongest contrast against `ground` of any pixel of `image` in `area` (in widget points).
double strongest(const QImage& image, const QRect& area, const QColor& ground) {
    const double ratio = image.devicePixelRatio();
    double out = 0;
    for (int y = int(area.top() * ratio); y < int((area.bottom() + 1) * ratio) && y < image.height(); ++y)
        for (int x = int(area.left() * ratio); x < int((area.right() + 1) * ratio) && x < image.width(); ++x)
            out = std::max(out, test::contrast(image.pixelColor(x, y), ground));
    return out;
}

class AppLookTest : public ::testing::Test, protected test::MenuBarParts {
protected:
    // `widget` shown as the app shows it: light text on a dark ground.
    static void expectDark(QWidget& widget, const QPalette& palette) {
        if (!widget.isVisible()) {
            widget.adjustSize();
            widget.show();
        }
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
        EXPECT_EQ(widget.palette().color(QPalette::Window), palette.color(QPalette::Window));
        EXPECT_EQ(widget.palette().color(QPalette::WindowText), palette.color(QPalette::WindowText));
        const QColor ground = test::dominantColour(widget.grab().toImage());
        EXPECT_LT(test::luminance(ground), 0.03) << "drawn on " << ground.name().toStdString();
        EXPECT_GE(test::contrast(widget.palette().color(QPalette::WindowText), ground), 4.5);
    }

    test::AppLookScope look;
};

} // namespace

TEST(AppLook, EveryTextAndOutlineMeetsItsContrastAimOnEveryGround) {
    // The colours of text, from the loudest to the quietest, and of a control's outline.
    const struct {
        const char* name;
        QColor colour;
        double aim;
    } inks[] = {{"text", Palette::text(), 4.5},
                {"secondary text", Palette::textSecondary(), 4.5},
                {"muted text", Palette::textMuted(), 4.5},
                {"accent", Palette::accent(), 4.5},
                {"control outline", Palette::controlOutline(), 3}};
    for (const Ground& ground : grounds())
        for (const auto& ink : inks)
            EXPECT_GE(test::contrast(ink.colour, ground.colour), ink.aim)
                << ink.name << " on " << ground.name;

    // Each palette's own pairs of text and ground.
    const std::pair<QPalette::ColorRole, QPalette::ColorRole> pairs[] = {
        {QPalette::WindowText, QPalette::Window},       {QPalette::Text, QPalette::Base},
        {QPalette::ButtonText, QPalette::Button},       {QPalette::PlaceholderText, QPalette::Base},
        {QPalette::PlaceholderText, QPalette::Window},  {QPalette::HighlightedText, QPalette::Highlight},
        {QPalette::ToolTipText, QPalette::ToolTipBase}, {QPalette::Link, QPalette::Base},
    };
    const struct {
        const char* name;
        QPalette palette;
    } palettes[] = {
        {"app", AppLook::palette()}, {"menus", AppLook::menuPalette()}, {"Memory", MemoryWindow::palette()}};
    for (const auto& [name, palette] : palettes) {
        for (const auto& [text, ground] : pairs)
            EXPECT_GE(test::contrast(palette.color(text), palette.color(ground)), 4.5)
                << name << ": " << text << " on " << ground;
        // Disabled text is quieter, yet still text, in the windows that share the app's palette.
        if (std::string_view(name) == "Memory")
            continue;
        for (const auto& [text, ground] : {std::pair{QPalette::WindowText, QPalette::Window},
                                           {QPalette::Text, QPalette::Base},
                                           {QPalette::ButtonText, QPalette::Button}})
            EXPECT_GE(test::contrast(palette.color(QPalette::Disabled, text),
                                     palette.color(QPalette::Disabled, ground)),
                      4.5)
                << name << ": disabled " << text << " on " << ground;
    }
}

// What Fusion draws from those colours: a disabled button's title on its own fill, and the frame
// around a check box that has the keyboard's focus, on a Settings card.
TEST_F(AppLookTest, DisabledButtonsAndTheKeyboardFocusFrameReadOnASettingsCard) {
    const QColor card = test::laidOver(Palette::well(), AppLook::palette().color(QPalette::Window));
    QWidget window;
    QPalette palette = AppLook::palette();
    palette.setColor(QPalette::Window, card);
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    auto* column = new QVBoxLayout(&window);
    auto* first = new QCheckBox(QStringLiteral("Start at login"), &window);
    auto* box = new QCheckBox(QStringLiteral("Check for updates automatically"), &window);
    auto* button = new QPushButton(QStringLiteral("Check Now"), &window);
    button->setEnabled(false);
    column->addWidget(first);
    column->addWidget(box);
    column->addWidget(button);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::setActiveWindow(&window);
    first->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return first->hasFocus(); }));

    {
        SCOPED_TRACE("disabled button");
        const QImage shot = button->grab().toImage();
        const double ratio = shot.devicePixelRatio();
        // Its fill beside the title, and the title within the padding.
        const QColor fill = shot.pixelColor(int(5 * ratio), int(button->height() / 2 * ratio));
        const QRect title =
            button->rect().adjusted(AppStyle::kButtonPadX - 2, 4, -(AppStyle::kButtonPadX - 2), -4);
        EXPECT_GE(strongest(shot, title, fill), 4.5) << "on " << fill.name().toStdString();
    }
    {
        SCOPED_TRACE("focus frame");
        QStyleOptionButton option;
        option.initFrom(box);
        const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
        const QImage before = box->grab().toImage();
        QTest::keyClick(first, Qt::Key_Tab);
        ASSERT_TRUE(box->hasFocus());
        const QImage after = box->grab().toImage();
        ASSERT_EQ(before.size(), after.size());
        // What the focus added beside the box, against the card.
        const double ratio = after.devicePixelRatio();
        double frame = 0;
        int changed = 0;
        for (int y = 0; y < after.height(); ++y)
            for (int x = int((indicator.right() + 1) * ratio); x < after.width(); ++x)
                if (after.pixel(x, y) != before.pixel(x, y)) {
                    ++changed;
                    frame = std::max(frame, test::contrast(after.pixelColor(x, y), card));
                }
        EXPECT_GT(changed, 0) << "a frame shows";
        EXPECT_GE(frame, 3);
    }
}

TEST_F(AppLookTest, TheTrayAndPetMenusAreDark) {
    MenuBarMenu tray(env());
    tray.rebuild();
    {
        SCOPED_TRACE("tray menu");
        expectDark(*tray.menu(), AppLook::menuPalette());
        tray.menu()->hide();
    }
    SkinLibrary skins(test::makeTempDir("skins"), pet, hud);
    ClipEncoderModule encoders;
    ClipExport exports(pet, skins, encoders, hud);
    NotchRecorder recorder(pet, encoders, hud);
    PetCorner corner(pet, {settings, skins, hud, [&]() -> ClipExport& { return exports; },
                           [&]() -> NotchRecorder& { return recorder; }});
    std::unique_ptr<QMenu> menu(corner.buildMenu());
    ASSERT_TRUE(menu);
    SCOPED_TRACE("pet menu");
    expectDark(*menu, AppLook::menuPalette());
    menu->hide();
}

TEST_F(AppLookTest, TheUpdateNoticeTheSkinMakerAndTheImportDialogAreDark) {
    // Nothing listens on port 1: the check fails and says so in its notice.
    settings.set(Keys::updateFeedURL, QStringLiteral("http://127.0.0.1:1/version.json"));
    updater.checkForUpdates();
    QWidget* notice = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->objectName() == "updateFailed" && top->isVisible())
                    notice = top;
            return notice != nullptr;
        },
        20000));
    {
        SCOPED_TRACE("Software Update");
        EXPECT_TRUE(qobject_cast<QMessageBox*>(notice));
        expectDark(*notice, AppLook::palette());
        notice->close();
    }

    SkinLibrary library(test::makeTempDir("skins"), pet, hud);
    {
        SCOPED_TRACE("Make a Skin");
        SkinEditor editor(library, pet);
        expectDark(editor, AppLook::palette());
    }

    // The file dialog is Qt's own, drawn in the app's palette, not the desktop's.
    bool seen = false;
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog)
            return;
        seen = true;
        SCOPED_TRACE("Import a Skin");
        EXPECT_TRUE(qobject_cast<QFileDialog*>(dialog));
        expectDark(*dialog, AppLook::palette());
        dialog->close();
    });
    importSkin(library);
    EXPECT_TRUE(seen);
}

// The colour dialog a skin's swatch opens shows its unused custom swatches dark, not white, and
// leaves them white again for the toolkit's other programs.
TEST_F(AppLookTest, TheColourDialogsUnusedSwatchesAreDarkWhileItIsOpen) {
    SkinLibrary library(test::makeTempDir("skins"), pet, hud);
    SkinEditor editor(library, pet);
    editor.show();
    std::vector<QColor> shown;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible() || !shown.empty())
            return;
        for (int i = 0; i < QColorDialog::customCount(); ++i)
            shown.push_back(QColorDialog::customColor(i));
        expectDark(*dialog, AppLook::palette());
        dialog->reject();
    });
    watch.start();
    editor.swatchButton(SkinEditor::Swatch::glow)->click();
    watch.stop();
    ASSERT_EQ(int(shown.size()), QColorDialog::customCount());
    for (const QColor& swatch : shown)
        EXPECT_LT(test::luminance(swatch), 0.05) << swatch.name().toStdString();
    for (int i = 0; i < QColorDialog::customCount(); ++i)
        EXPECT_EQ(QColorDialog::customColor(i), QColor(Qt::white));
}

// A scroll bar is a light handle on the ground beneath it, without arrow buttons, and a spin box's
// arrows sit on its field: nothing of Fusion's grey grooves and buttons shows in the dark app.
TEST_F(AppLookTest, ScrollBarsAndSpinBoxArrowsSitOnTheirGround) {
    QWidget window;
    window.setPalette(AppLook::palette());
    window.setAutoFillBackground(true);
    auto* column = new QVBoxLayout(&window);
    auto* list = new QListWidget(&window);
    list->setStyleSheet(
        QStringLiteral("QListWidget { background: %1; border: none; }").arg(SettingsLook::sidebar().name()));
    for (int i = 0; i < 60; ++i)
        list->addItem(QStringLiteral("Section %1").arg(i));
    list->setFixedHeight(160);
    auto* spin = new QSpinBox(&window);
    spin->setSuffix(QStringLiteral(" min"));
    spin->setRange(1, 120);
    spin->setValue(25);
    column->addWidget(list);
    column->addWidget(spin);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QScrollBar* bar = list->verticalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    bar->setValue(bar->maximum() / 2);
    {
        SCOPED_TRACE("scroll bar");
        const QImage shot = bar->grab().toImage();
        const QColor ground = test::dominantColour(shot);
        EXPECT_LT(test::luminance(ground), 0.01) << ground.name().toStdString();
        // Where Fusion puts its arrow buttons, at either end: only the ground.
        const int end = bar->width();
        EXPECT_LT(strongest(shot, QRect(0, 0, bar->width(), end), ground), 1.2);
        EXPECT_LT(strongest(shot, QRect(0, bar->height() - end, bar->width(), end), ground), 1.2);
        // The handle in the middle shows.
        EXPECT_GE(strongest(shot, QRect(0, end, bar->width(), bar->height() - 2 * end), ground), 1.5);
    }
    {
        SCOPED_TRACE("spin box");
        const QImage shot = spin->grab().toImage();
        // The arrows' column, inside the frame.
        const QRect arrows(spin->width() - 14, 3, 10, spin->height() - 6);
        const double ratio = shot.devicePixelRatio();
        const QColor fill =
            test::dominantColour(shot.copy(int(arrows.x() * ratio), int(arrows.y() * ratio),
                                           int(arrows.width() * ratio), int(arrows.height() * ratio)));
        EXPECT_LT(test::luminance(fill), 0.01) << fill.name().toStdString();
        EXPECT_GE(strongest(shot, arrows, fill), 4.5) << "the arrows read";
    }
}

TEST_F(AppLookTest, TooltipsAreDark) {
    QWidget owner;
    owner.resize(200, 100);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    QToolTip::showText(owner.mapToGlobal(QPoint(20, 20)), QStringLiteral("Settings"), &owner);
    QWidget* tip = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->inherits("QTipLabel") && top->isVisible())
                tip = top;
        return tip != nullptr;
    }));
    const QColor ground = test::dominantColour(tip->grab().toImage());
    EXPECT_LT(test::luminance(ground), 0.05) << ground.name().toStdString();
    EXPECT_GE(test::contrast(tip->palette().color(QPalette::ToolTipText), ground), 4.5);
    QToolTip::hideText();
}
