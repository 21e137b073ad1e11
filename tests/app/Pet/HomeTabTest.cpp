#include "Kivro/Base/SettingKeys.h"
#include "PetFixture.h"

#include "Kivro/Base/AppActions.h"
#include "Kivro/Base/NotchState.h"
#include "Kivro/Kit/ElidedLabel.h"
#include "Kivro/Kit/Palette.h"
#include "Kivro/Kit/SymbolImage.h"
#include "Kivro/Pet/ClipEncoders.h"
#include "Kivro/Pet/ClipExport.h"
#include "Kivro/Pet/HomePanel.h"
#include "Kivro/Pet/NotchRecorder.h"
#include "Kivro/Pet/PetCorner.h"
#include "Kivro/Pet/SkinLibrary.h"
#include "Kivro/Pet/TukView.h"
#include "Kivro/Pet/WardrobeMenu.h"
#include "KivroCore/Mascot/PetSkin.h"

#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

using namespace kivro;

namespace {
class HomeTabTest : public test::PetFixture {
protected:
    void SetUp() override {
        PetFixture::SetUp();
        settings.set(Keys::petHidden, false);
        settings.remove(Keys::petName);
        pet = std::make_unique<PetModel>(settings, hudModel);
        skins = std::make_unique<SkinLibrary>(test::makeTempDir("skins"), *pet, hudModel);
        exports = std::make_unique<ClipExport>(*pet, *skins, encoders, hudModel);
        recorder = std::make_unique<NotchRecorder>(*pet, encoders, hudModel);
    }
    void TearDown() override {
        settings.set(Keys::petHidden, false);
        settings.remove(Keys::petName);
    }

    PetCorner::Parts parts() {
        return {settings, *skins, hudModel, [this]() -> ClipExport& { return *exports; },
                [this]() -> NotchRecorder& { return *recorder; }};
    }

    // The visible texts of `menu` in order, "-" for a separator.
    static QStringList texts(const QMenu& menu) {
        QStringList out;
        for (QAction* a : menu.actions())
            out << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return out;
    }
    static QMenu* submenu(const QMenu& menu, const QString& title) {
        for (QAction* a : menu.actions())
            if (a->menu() && a->text() == title)
                return a->menu();
        return nullptr;
    }
    static QStringList checked(const QMenu& menu) {
        QStringList out;
        for (QAction* a : menu.actions())
            if (a->isChecked())
                out << a->text();
        return out;
    }

    std::unique_ptr<PetModel> pet;
    std::unique_ptr<SkinLibrary> skins;
    ClipEncoderModule encoders;
    std::unique_ptr<ClipExport> exports;
    std::unique_ptr<NotchRecorder> recorder;
    AppActions actions;
};
} // namespace

TEST_F(HomeTabTest, TheCornerStays128WideAndFollowsTheDrag) {
    NotchState state;
    HomePanel home(state, *pet, parts(), actions);
    for (int width : {528, 300, 900}) {
        home.resize(width, 180);
        home.show();
        QApplication::processEvents();
        EXPECT_EQ(home.corner()->width(), 128) << width;
    }
    state.setDropTargeted(true);
    EXPECT_TRUE(home.corner()->pet()->currentFrame().anticipating);
    state.setDropTargeted(false);
    EXPECT_FALSE(home.corner()->pet()->currentFrame().anticipating);
}

TEST_F(HomeTabTest, CardsThatExpandTakeTheColumnsWidthOthersAreCentred) {
    actions.eventCard = [](QWidget* parent) {
        auto* card = new QWidget(parent);
        card->setObjectName("wide");
        card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        card->setMinimumHeight(40);
        return card;
    };
    actions.todoCard = [](QWidget* parent) {
        auto* card = new QWidget(parent);
        card->setObjectName("narrow");
        card->setFixedSize(100, 40);
        return card;
    };
    {
        NotchState state;
        HomePanel home(state, *pet, parts(), actions);
        home.resize(528, 180);
        home.show();
        QApplication::processEvents();
        auto* wide = home.findChild<QWidget*>("wide");
        auto* narrow = home.findChild<QWidget*>("narrow");
        ASSERT_TRUE(wide && narrow);
        const int column = wide->parentWidget()->width();
        EXPECT_EQ(wide->width(), column);
        EXPECT_EQ(narrow->width(), 100);
        EXPECT_NEAR(narrow->geometry().center().x(), column / 2, 1);
    }
}

TEST_F(HomeTabTest, MenusForNoSkinABuiltInSkinAndAnUnknownOne) {
    PetCorner corner(*pet, parts());
    const PetSkin& builtIn = PetSkin::builtIn().at(1);
    struct Case {
        const char* name;
        std::optional<QString> skin;
        QStringList checkedSkins;
        QStringList shareItems;
    } cases[] = {
        {"no skin", std::nullopt, {"Species colours"}, {}},
        {"built in",
         QString::fromStdString(builtIn.id),
         {QString::fromStdString(builtIn.name)},
         {"-", QStringLiteral("Share \u201C%1\u201D\u2026").arg(QString::fromStdString(builtIn.name))}},
        {"unknown id", QString("removed-skin"), {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pet->setSkinID(c.skin);
        std::unique_ptr<QMenu> menu(corner.buildMenu());
        ASSERT_TRUE(menu);
        EXPECT_EQ(texts(*menu),
                  (QStringList{"Pet Tuk", "Character", "Skin", "Wardrobe", "-", "Share Tuk's Card\u2026",
                               "Make a Clip", "Record My Notch (6 s)\u2026"}));
        EXPECT_EQ(texts(*submenu(*menu, "Make a Clip")),
                  (QStringList{"Snack time", "Dance party", "Pet me", "AI agent done", "Level up"}));
        QMenu* skins = submenu(*menu, "Skin");
        ASSERT_TRUE(skins);
        const QStringList skinTexts = texts(*skins);
        EXPECT_EQ(skinTexts.size(), 1 + static_cast<int>(PetSkin::builtIn().size()) + c.shareItems.size());
        EXPECT_EQ(skinTexts.mid(1 + static_cast<int>(PetSkin::builtIn().size())), c.shareItems);
        EXPECT_EQ(checked(*skins), c.checkedSkins);
        EXPECT_EQ(checked(*submenu(*menu, "Character")),
                  QStringList{QString::fromUtf8(std::string(title(pet->character())))});
    }

    // Choosing items changes the pet.
    std::unique_ptr<QMenu> menu(corner.buildMenu());
    submenu(*menu, "Character")->actions().at(2)->trigger();
    EXPECT_EQ(pet->character(), PetCharacter::candy);
    submenu(*menu, "Skin")->actions().at(1)->trigger();
    EXPECT_EQ(pet->skinID(), QString::fromStdString(PetSkin::builtIn().at(0).id));
    submenu(*menu, "Skin")->actions().at(0)->trigger();
    EXPECT_EQ(pet->skinID(), std::nullopt);
    QSignalSpy petted(pet.get(), &PetModel::signalHandled);
    menu->actions().at(0)->trigger();
    EXPECT_EQ(petted.count(), 1);
}

TEST_F(HomeTabTest, NamesStayPlainTextInMenusTooltipsAndLabels) {
    settings.set(Keys::petName, "Tom & <img src=x>");
    PetCorner corner(*pet, parts());
    std::unique_ptr<QMenu> menu(corner.buildMenu());
    EXPECT_EQ(menu->actions().at(0)->text(), "Pet Tom && <img src=x>") << "no mnemonic from the name";
    EXPECT_TRUE(corner.pet()->toolTip().contains("&lt;img src=x&gt;"))
        << corner.pet()->toolTip().toStdString();
    EXPECT_EQ(corner.nameLabel()->text(), "Tom & <img src=x>");
}

TEST_F(HomeTabTest, ALongNameEndsInAnEllipsisWithinTheCornerAndAShortOneShowsWhole) {
    NotchState state;
    HomePanel home(state, *pet, parts(), actions);
    home.resize(528, 180);
    home.show();
    const struct {
        QString name;
        bool whole;
    } cases[] = {{"Sir Bartholomew Wigglesworth of the Northern Hills", false}, {"Tuk", true}};
    for (const auto& [name, whole] : cases) {
        SCOPED_TRACE(name.toStdString());
        settings.set(Keys::petName, name);
        QApplication::processEvents();
        PetCorner* corner = home.corner();
        QWidget* label = corner->nameLabel();
        EXPECT_EQ(label->property("text").toString(), name);
        const QRect shown(label->mapTo(corner, QPoint()), label->size());
        EXPECT_TRUE(corner->rect().contains(shown))
            << "drawn from " << shown.left() << " to " << shown.right() << " in a corner " << corner->width()
            << " wide";
        auto* elided = qobject_cast<ElidedLabel*>(label);
        ASSERT_TRUE(elided);
        if (whole) {
            EXPECT_EQ(elided->shownText(), name);
            EXPECT_NEAR(shown.center().x(), corner->width() / 2, 8) << "centred";
        } else {
            EXPECT_TRUE(elided->shownText().endsWith(QStringLiteral("…")))
                << elided->shownText().toStdString();
            EXPECT_TRUE(label->toolTip().contains(name)) << "the whole name in its tooltip";
        }
    }
}

TEST_F(HomeTabTest, AHiddenPetTakesNoTapAndNoMenu) {
    PetCorner corner(*pet, parts());
    corner.resize(128, 200);
    corner.show();
    QSignalSpy petted(pet.get(), &PetModel::signalHandled);
    QTest::mouseClick(corner.pet(), Qt::LeftButton, {}, corner.pet()->rect().center());
    EXPECT_EQ(petted.count(), 1) << "a tap pets a shown pet";

    settings.set(Keys::petHidden, true);
    EXPECT_FALSE(corner.pet()->isVisible());
    EXPECT_TRUE(corner.placeholder()->isVisible());
    EXPECT_EQ(corner.placeholder()->symbol(), "eye.slash");
    EXPECT_EQ(corner.buildMenu(), nullptr);
    QTest::mouseClick(corner.placeholder(), Qt::LeftButton, {}, corner.placeholder()->rect().center());
    QContextMenuEvent right(QContextMenuEvent::Mouse, corner.placeholder()->rect().center());
    QCoreApplication::sendEvent(corner.placeholder(), &right);
    EXPECT_EQ(petted.count(), 1);
    EXPECT_TRUE(corner.placeholder()->toolTip().isEmpty());
    EXPECT_TRUE(corner.nameLabel()->isVisible()) << "the name and level still show";
    EXPECT_TRUE(corner.levelLabel()->isVisible());
}

TEST_F(HomeTabTest, TheExperienceBarIsNeverLessThanADot) {
    EXPECT_EQ(PetCorner::experienceWidth(120, 0), 3);
    EXPECT_EQ(PetCorner::experienceWidth(120, 0.5), 60);
    EXPECT_NEAR(PetCorner::experienceWidth(120, 0.99), 118.8, 1e-9);

    PetCorner corner(*pet, parts()); // a new pet: level 1, no progress
    corner.resize(128, 200);
    corner.show();
    QApplication::processEvents();
    const QImage bar = corner.experienceBar()->grab().toImage();
    EXPECT_EQ(bar.pixelColor(1, 1), Palette::accent()) << "the accent dot";
    EXPECT_NE(bar.pixelColor(10, 1), Palette::accent());
    EXPECT_EQ(corner.levelLabel()->text(), "Lv 1");
    EXPECT_FALSE(corner.countLabel()->isVisible()) << "no count before the first file";
    pet->send(MascotSignal::filesDropped(3));
    EXPECT_TRUE(corner.countLabel()->isVisible());
    EXPECT_EQ(corner.countLabel()->text(), "3 kivroed");
}

TEST_F(HomeTabTest, TheWardrobeListsEveryHatInOrderAndLocksTheOthers) {
    WardrobeMenu menu(*pet);
    const Calendar utc("UTC");
    menu.rebuild(*utc.date(2026, 6, 15, 12), utc);
    const QList<QAction*> items = menu.actions();
    ASSERT_EQ(items.size(), 12);
    for (int i = 0; i < 12; ++i) {
        const Hat hat = allHats()[static_cast<size_t>(i)];
        const QString title = QString::fromUtf8(std::string(kivro::title(hat)));
        SCOPED_TRACE(title.toStdString());
        if (hat == Hat::none) {
            EXPECT_TRUE(items[i]->isEnabled());
            EXPECT_EQ(items[i]->text(), title);
            EXPECT_TRUE(items[i]->isChecked()) << "the worn hat";
        } else {
            EXPECT_FALSE(items[i]->isEnabled());
            EXPECT_FALSE(items[i]->isChecked());
            EXPECT_EQ(items[i]->text(), QStringLiteral("🔒 ") + title + QStringLiteral(" — ") +
                                            QString::fromUtf8(std::string(requirement(hat))));
        }
    }
    items[3]->trigger(); // locked: nothing happens
    EXPECT_EQ(pet->hat(), Hat::none);
}

TEST_F(HomeTabTest, ASeasonalHatIsSelectableInSeasonInTheUsersZone) {
    WardrobeMenu menu(*pet);
    // 1 October 00:30 in Berlin is still 30 September in UTC.
    const Calendar berlin("Europe/Berlin");
    const TimePoint date = *berlin.date(2026, 10, 1, 0, 30);
    clock->setDate(dates::referenceSeconds(date));
    const int pumpkin = 9;
    ASSERT_EQ(allHats()[pumpkin], Hat::pumpkin);

    menu.rebuild(date, Calendar("UTC"));
    EXPECT_FALSE(menu.actions().at(pumpkin)->isEnabled());
    menu.rebuild(date, berlin);
    ASSERT_TRUE(menu.actions().at(pumpkin)->isEnabled());
    menu.actions().at(pumpkin)->trigger();
    EXPECT_EQ(pet->hat(), Hat::pumpkin);
    menu.rebuild(date, berlin);
    EXPECT_TRUE(menu.actions().at(pumpkin)->isChecked());
    EXPECT_FALSE(menu.actions().at(0)->isChecked()) << "the checkmark sits only on the worn hat";
}

namespace {
// Stands in for the notch view, which opens the app's menu on a right press that reaches it.
class PressCounter final : public QWidget {
public:
    int rightPresses = 0;

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::RightButton)
            ++rightPresses;
    }
};
} // namespace

TEST_F(HomeTabTest, ARightClickOnThePetOpensOnlyThePetsMenu) {
    PressCounter notch;
    auto* corner = new PetCorner(*pet, parts(), &notch);
    corner->resize(128, 200);
    notch.resize(128, 200);
    notch.show();
    QTest::mousePress(corner->pet(), Qt::RightButton, {}, QPoint(20, 20));
    EXPECT_EQ(notch.rightPresses, 0);
    // Elsewhere in the corner the press still reaches the notch.
    QTest::mousePress(corner->nameLabel(), Qt::RightButton, {}, QPoint(2, 2));
    EXPECT_EQ(notch.rightPresses, 1);
}
