#include "Kivro/Base/SettingKeys.h"
#include "PetFixture.h"

#include "Kivro/Kit/Palette.h"
#include "Kivro/Pet/PetCard.h"
#include "Kivro/Pet/RarityChip.h"
#include "Kivro/Pet/SkinLibrary.h"
#include "Kivro/Platform/fake/FakeShare.h"
#include "KivroCore/Support/Paths.h"

#include <QImage>
#include <QSignalSpy>

using namespace kivro;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

class PetCardTest : public test::PetFixture {
protected:
    void SetUp() override {
        PetFixture::SetUp();
        auto fake = std::make_unique<FakeShare>();
        share = fake.get();
        Platform::setShare(std::move(fake));
        settings.set(Keys::petName, "Biscuit");
        pet = std::make_unique<PetModel>(settings, hudModel);
        skins = std::make_unique<SkinLibrary>(test::makeTempDir("skins"), *pet, hudModel);
    }
    void TearDown() override { settings.remove(Keys::petName); }

    static PetCardView card(PetGenome genome, MascotStats stats, TimePoint now) {
        return PetCardView({.name = "Biscuit",
                            .genome = genome,
                            .stats = stats,
                            .now = now,
                            .calendar = Calendar("Europe/London")});
    }
    fs::path cardFile() const {
        return paths::downloadsFolder() / ("Biscuit the " + displayName(pet->genome().species) + ".png");
    }

    FakeShare* share = nullptr;
    std::unique_ptr<PetModel> pet;
    std::unique_ptr<SkinLibrary> skins;
};

} // namespace

TEST_F(PetCardTest, DaysTogetherCountWholeDaysFromTheHatchPlusOne) {
    const TimePoint now = *Calendar("Europe/London").date(2026, 3, 30, 12);
    struct Case {
        const char* name;
        std::optional<TimePoint> hatched;
        qint64 days;
        const char* label;
    } cases[] = {
        {"no hatch date", std::nullopt, 1, "day together"},
        {"an hour ago", now - 1h, 1, "day together"},
        {"36 hours ago", now - 36h, 2, "days together"},
        // Across the clock change of 29 March two calendar days are 47 hours: 47.5 hours is two
        // whole days although it is less than 48 hours.
        {"across the clock change", now - 47h - 30min, 3, "days together"},
        {"in the future", now + 48h, 1, "day together"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MascotStats stats;
        stats.hatched = c.hatched;
        const auto tiles = card({}, stats, now).tiles();
        EXPECT_EQ(tiles.at(4).first, c.days);
        EXPECT_EQ(tiles.at(4).second, c.label);
    }
}

TEST_F(PetCardTest, TilesShowTheLongestStreakAndTheCounters) {
    MascotStats stats;
    stats.filesKivroed = 31;
    stats.burps = 4;
    stats.pets = 17;
    stats.streak = 2;
    stats.longestStreak = 9;
    const auto tiles = card({}, stats, dates::now()).tiles();
    const QList<std::pair<qint64, QString>> expected{
        {31, "files kivroed"}, {4, "burps"}, {17, "pets"}, {9, "day streak"}, {1, "day together"}};
    EXPECT_EQ(tiles, expected);
}

TEST_F(PetCardTest, ChipsAndSpeciesLinesByRarity) {
    MascotStats level12;
    level12.xp = 10 * 11 * 11;
    const PetGenome shinyCosmo{.seed = 1, .species = Species::cosmo, .shiny = true};
    const PetGenome shinyMochi{.seed = 2, .species = Species::mochi, .shiny = true};
    const PetGenome mochi{.seed = 3, .species = Species::mochi, .shiny = false};
    EXPECT_EQ(RarityChip::text(shinyCosmo.rarity(), true), "\u2726 LEGENDARY");
    EXPECT_EQ(RarityChip::color(shinyCosmo.rarity()), Palette::gold());
    EXPECT_EQ(card(shinyCosmo, level12, dates::now()).speciesLine(), "Shiny Cosmo \u00B7 Level 12");
    EXPECT_EQ(RarityChip::text(shinyMochi.rarity(), true), "\u2726 RARE");
    EXPECT_EQ(RarityChip::color(shinyMochi.rarity()), QColor(0x5B, 0x9C, 0xF6));
    EXPECT_EQ(RarityChip::text(mochi.rarity(), false), "COMMON");
    EXPECT_EQ(RarityChip::color(mochi.rarity()), QColor(0xB8, 0xBC, 0xC6));
    EXPECT_EQ(RarityChip::color(Rarity::uncommon), Palette::accent());
    EXPECT_EQ(card(mochi, {}, dates::now()).speciesLine(), "Mochi \u00B7 Level 1");
    EXPECT_TRUE(PetCardView::footer().startsWith("Your notch has a pet \u00B7 "));
    EXPECT_FALSE(PetCardView::footer().endsWith(" "));
}

TEST_F(PetCardTest, SharingWritesA1080SquarePngCelebratesAndShowsIt) {
    std::vector<MascotSignal::Kind> handled;
    QObject context;
    QObject::connect(pet.get(), &PetModel::signalHandled, &context,
                     [&](const MascotSignal& signal) { handled.push_back(signal.kind()); });
    PetCard::share(*pet, *skins, hudModel);
    const QImage image(QString::fromStdString(cardFile().string()));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(1080, 1080));
    EXPECT_EQ(handled, std::vector<MascotSignal::Kind>{MascotSignal::Kind::celebrate});
    ASSERT_TRUE(hud().has_value());
    EXPECT_EQ(hud()->symbol, "photo.fill");
    EXPECT_EQ(hud()->label, "Saved");
    ASSERT_EQ(share->revealed.size(), 1u);
    EXPECT_EQ(share->revealed[0],
              QList<QUrl>{QUrl::fromLocalFile(QString::fromStdString(cardFile().string()))});

    // A second share replaces the same file.
    PetCard::share(*pet, *skins, hudModel);
    EXPECT_EQ(share->revealed.size(), 2u);
    EXPECT_EQ(share->revealed[1], share->revealed[0]);
    int pngs = 0;
    for (const auto& entry : fs::directory_iterator(paths::downloadsFolder()))
        pngs += entry.path().extension() == ".png";
    EXPECT_EQ(pngs, 1);
}

TEST_F(PetCardTest, ANameThatIsAPathStaysInDownloads) {
    settings.set(Keys::petName, "../../.config/evil");
    const auto file = PetCard::render(*pet, *skins);
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(file->parent_path(), paths::downloadsFolder());
    EXPECT_EQ(file->filename().string().rfind("-..-.config-evil the ", 0), 0u) << file->string();
}

TEST_F(PetCardTest, AnUnwritableDownloadsFolderMeansNoCelebrationAndNoHUD) {
    const fs::path downloads = paths::downloadsFolder();
    fs::create_directories(downloads.parent_path());
    test::writeFile(downloads, "not a folder");
    int handled = 0;
    QObject context;
    QObject::connect(pet.get(), &PetModel::signalHandled, &context, [&] { ++handled; });
    PetCard::share(*pet, *skins, hudModel);
    EXPECT_EQ(handled, 0);
    EXPECT_FALSE(hud().has_value());
    EXPECT_TRUE(share->revealed.empty());
}
