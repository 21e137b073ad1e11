#include "Kivro/Base/SettingKeys.h"
#include "PetFixture.h"

#include "KivroCore/Mascot/MascotStats.h"
#include "KivroCore/Mascot/PetGenome.h"

#include <nlohmann/json.hpp>

#include <fstream>

using namespace kivro;

namespace {
class PetModelTest : public test::PetFixture {
protected:
    MascotStats storedStats() const {
        auto stats = MascotStats::decode(settings.value(Keys::petStats)->toStdString());
        EXPECT_TRUE(stats.has_value());
        return stats.value_or(MascotStats{});
    }
};
} // namespace

TEST_F(PetModelTest, FirstLaunchHatchesAndStoresAPetAtOnce) {
    PetModel pet(settings, hudModel);
    ASSERT_TRUE(settings.value(Keys::petGenome));
    const auto genome = PetGenome::decode(settings.value(Keys::petGenome)->toStdString());
    ASSERT_TRUE(genome);
    EXPECT_EQ(*genome, pet.genome());
    EXPECT_EQ(storedStats().hatched, pet.brain().stats.hatched);
    EXPECT_TRUE(pet.brain().stats.hatched.has_value());
    EXPECT_EQ(pet.hat(), Hat::none);
    EXPECT_EQ(pet.character(), PetCharacter::retro);
    EXPECT_FALSE(pet.skinID());
    EXPECT_EQ(pet.name(), "Tuk");
    settings.set(Keys::petName, "");
    EXPECT_EQ(pet.name(), "Tuk");
    settings.set(Keys::petName, "Bolt");
    EXPECT_EQ(pet.name(), "Bolt");

    // The settings file holds the genome as base64 data whose seed is a whole number.
    std::ifstream in(settings.store().file());
    const auto file = nlohmann::json::parse(in);
    EXPECT_TRUE(file["petGenome"]["$data"].is_string());

    // A second start keeps the same pet.
    PetModel again(settings, hudModel);
    EXPECT_EQ(again.genome(), pet.genome());
    EXPECT_EQ(again.brain().stats.hatched, pet.brain().stats.hatched);
}

TEST_F(PetModelTest, UndecodableBlobsAreKeptAsideBeforeTheNewPetIsSaved) {
    settings.set(Keys::petGenome, "{\"seed\": \"not a number\"");
    settings.set(Keys::petStats, "{\"xp\": \"25\"}");
    PetModel pet(settings, hudModel);
    EXPECT_EQ(settings.find(SettingKey<QByteArray>{Keys::petGenomeCorrupt.name}),
              QByteArray("{\"seed\": \"not a number\""));
    EXPECT_EQ(settings.find(SettingKey<QByteArray>{Keys::petStatsCorrupt.name}),
              QByteArray("{\"xp\": \"25\"}"));
    EXPECT_EQ(pet.brain().stats.xp, 0);
    EXPECT_TRUE(PetGenome::decode(settings.value(Keys::petGenome)->toStdString()));

    // A value of another type is kept as it was, too.
    Settings other{test::makeTempDir("other") / "settings.json"};
    other.set(SettingKey<QString>{Keys::petStats.name}, "12");
    other.set(SettingKey<bool>{Keys::petGenome.name}, true);
    PetModel second(other, hudModel);
    EXPECT_EQ(other.find(SettingKey<QString>{Keys::petStatsCorrupt.name}), "12");
    EXPECT_TRUE(other.find(SettingKey<bool>{Keys::petGenomeCorrupt.name}).value_or(false));
}

TEST_F(PetModelTest, UnusableSettingsFallBackToTheDefaults) {
    settings.set(Keys::petStats, "{\"xp\": 123456789012345678901234567890, \"pets\": 3}");
    settings.set(SettingKey<qint64>{"petHat"}, 5);
    settings.set(Keys::petCharacter, "Classic");
    settings.set(SettingKey<qint64>{"petSkin"}, 3);
    settings.set(SettingKey<QString>{"petQuiet"}, "yes");
    PetModel pet(settings, hudModel);
    EXPECT_EQ(pet.brain().stats.pets, 0) << "a counter that does not fit fails the whole record";
    EXPECT_EQ(pet.hat(), Hat::none);
    EXPECT_EQ(pet.character(), PetCharacter::retro);
    EXPECT_FALSE(pet.skinID());
    EXPECT_FALSE(pet.brain().quiet);

    settings.set(Keys::petStats, "{\"xp\": -40, \"pets\": 3}");
    PetModel negative(settings, hudModel);
    EXPECT_EQ(negative.brain().stats.xp, 0);
    EXPECT_EQ(negative.brain().stats.pets, 3);
}

TEST_F(PetModelTest, MilestonesShowInTheNotchAndTheOwnerCelebrates) {
    // The party hat of level 2 is already announced, so only milestones speak.
    settings.set(Keys::petStats, "{\"collected\": [\"party\"]}");
    PetModel pet(settings, hudModel);
    pet.send(MascotSignal::filesDropped(30));
    ASSERT_TRUE(hud());
    EXPECT_EQ(hud()->label, "10 files!");
    pet.send(MascotSignal::filesDropped(30));
    ASSERT_TRUE(hud());
    EXPECT_EQ(hud()->symbol, "party.popper.fill");
    EXPECT_EQ(hud()->label, "50 files!");
    EXPECT_EQ(storedStats().filesKivroed, 60);
    EXPECT_EQ(pet.mood(), Mood::celebrating);
    clock->advance(2.9);
    EXPECT_EQ(pet.mood(), Mood::celebrating);
    EXPECT_TRUE(hud());
    clock->advance(0.2);
    EXPECT_EQ(pet.mood(), Mood::idle) << "the refresh task ends the reaction by itself";
    EXPECT_FALSE(hud());

    PetModel jump(settings, hudModel);
    jump.send(MascotSignal::filesDropped(-5));
    EXPECT_EQ(jump.brain().stats.filesKivroed, 60);
    jump.send(MascotSignal::filesDropped(240));
    EXPECT_EQ(hud()->label, "250 files!");
}

TEST_F(PetModelTest, QuietModeChangesNothingVisibleAndSavesNothing) {
    settings.set(Keys::petQuiet, true);
    PetModel pet(settings, hudModel);
    const auto before = settings.value(Keys::petStats);
    pet.send(MascotSignal::clipboardCopied());
    EXPECT_EQ(pet.mood(), Mood::idle);
    EXPECT_EQ(settings.value(Keys::petStats), before);
}

TEST_F(PetModelTest, ANewHatIsAnnouncedAndPutOnOnlyWhenNoneIsWorn) {
    PetModel pet(settings, hudModel);
    while (pet.brain().stats.level() < 2)
        pet.send(MascotSignal::petted());
    EXPECT_EQ(pet.hat(), Hat::party);
    EXPECT_EQ(settings.value(Keys::petHat), "party");
    EXPECT_EQ(pet.brain().stats.collected, std::vector<std::string>{"party"});
    EXPECT_EQ(storedStats().collected, std::vector<std::string>{"party"});
    ASSERT_TRUE(hud());
    EXPECT_EQ(hud()->symbol, "gift.fill");
    EXPECT_EQ(hud()->label, "Party hat");
    clock->advance(3.4);
    EXPECT_TRUE(hud());
    clock->advance(0.2);
    EXPECT_FALSE(hud());

    Settings other{test::makeTempDir("other") / "settings.json"};
    PetModel worn(other, hudModel);
    worn.setHat(Hat::crown);
    while (worn.brain().stats.level() < 2)
        worn.send(MascotSignal::petted());
    EXPECT_EQ(worn.hat(), Hat::crown);
    EXPECT_EQ(worn.brain().stats.collected, std::vector<std::string>{"party"});
}

TEST_F(PetModelTest, SeasonalHatsComeWithTheirSeasonAndStayStored) {
    setDay(12, 24);
    idle->seconds = 30;
    PetModel pet(settings, hudModel);
    pet.start();
    EXPECT_EQ(pet.hat(), Hat::santa);
    ASSERT_TRUE(hud());
    EXPECT_EQ(hud()->label, "Santa hat");

    // Outside the season a stored santa hat that was never announced is not worn, but stays stored.
    Settings other{test::makeTempDir("other") / "settings.json"};
    other.set(Keys::petHat, "santa");
    setDay(2, 10);
    PetModel later(other, hudModel);
    EXPECT_EQ(later.hat(), Hat::none);
    EXPECT_EQ(other.value(Keys::petHat), "santa");
}

TEST_F(PetModelTest, SamplingFeedsIdleBatteryAndCpuAndRecordsActiveDays) {
    const auto stat = test::makeTempDir("proc") / "stat";
    test::writeFile(stat, "cpu  100 0 0 100 0 0 0\n");
    idle->seconds = std::nullopt;
    power->state = BatteryState{0.1, false};
    PetModel pet(settings, hudModel);
    pet.cpu().setStatFile(stat);
    pet.start();
    EXPECT_TRUE(pet.brain().batteryLow);
    EXPECT_FALSE(pet.brain().stats.lastActiveDay) << "without an idle time no active day is recorded";
    EXPECT_EQ(pet.mood(), Mood::sleepy);

    test::writeFile(stat, "cpu  1000 0 0 110 0 0 0\n");
    idle->seconds = 5;
    power->state = std::nullopt;
    clock->advance(PetModel::kSampleInterval);
    EXPECT_TRUE(pet.brain().cpuHot);
    EXPECT_TRUE(pet.brain().batteryLow) << "no battery reading sends nothing";
    EXPECT_EQ(pet.brain().stats.lastActiveDay, "2026-06-15");
    EXPECT_EQ(storedStats().lastActiveDay, "2026-06-15");

    test::writeFile(stat, "garbage");
    idle->seconds = 700;
    clock->advance(PetModel::kSampleInterval);
    EXPECT_TRUE(pet.brain().cpuHot) << "a garbled reading sends no load";
    EXPECT_EQ(pet.brain().idleSeconds, 700);
}

TEST_F(PetModelTest, TypingCountsBurstsAndHeat) {
    PetModel pet(settings, hudModel);
    pet.keyPressed();
    clock->advance(19);
    pet.keyPressed();
    clock->advance(19);
    pet.keyPressed();
    EXPECT_EQ(pet.typedCount(), 3);
    clock->advance(20);
    pet.keyPressed();
    EXPECT_EQ(pet.typedCount(), 1);
    for (int i = 0; i < 4; ++i) {
        clock->advance(0.3);
        pet.keyPressed();
    }
    EXPECT_EQ(pet.keyTimes().size(), 5u);
    EXPECT_DOUBLE_EQ(pet.typingHeat(clock->date()), 5.0 / 14.0);
    EXPECT_EQ(pet.mood(), Mood::typing);
    clock->advance(3);
    EXPECT_DOUBLE_EQ(pet.typingHeat(clock->date()), 0.0);
}

TEST_F(PetModelTest, RehatchStartsOverButKeepsLooksAndName) {
    settings.set(Keys::petName, "Bolt");
    PetModel pet(settings, hudModel);
    pet.setCharacter(PetCharacter::candy);
    pet.setSkinID(QStringLiteral("mint"));
    while (pet.brain().stats.level() < 2)
        pet.send(MascotSignal::petted());
    pet.send(MascotSignal::musicPlaying(true));
    ASSERT_EQ(pet.hat(), Hat::party);
    pet.rehatch();
    EXPECT_EQ(pet.brain().stats.pets, 0);
    EXPECT_EQ(pet.brain().stats.xp, 0);
    EXPECT_TRUE(pet.brain().stats.collected.empty());
    EXPECT_FALSE(pet.brain().musicPlaying);
    EXPECT_EQ(pet.hat(), Hat::none);
    EXPECT_EQ(settings.value(Keys::petHat), "none");
    EXPECT_EQ(pet.character(), PetCharacter::candy);
    EXPECT_EQ(pet.skinID(), QStringLiteral("mint"));
    EXPECT_EQ(pet.name(), "Bolt");
    EXPECT_EQ(pet.mood(), Mood::celebrating);
    EXPECT_EQ(storedStats().pets, 0);

    settings.set(Keys::petQuiet, true);
    pet.rehatch();
    EXPECT_EQ(pet.mood(), Mood::idle);
}

TEST_F(PetModelTest, WakingAndGazing) {
    PetModel pet(settings, hudModel);
    pet.wakeIfSleeping();
    EXPECT_EQ(pet.mood(), Mood::idle);
    pet.send(MascotSignal::musicPlaying(true));
    pet.send(MascotSignal::userIdle(900));
    ASSERT_EQ(pet.mood(), Mood::sleeping);
    pet.wakeIfSleeping();
    EXPECT_EQ(pet.mood(), Mood::dancing);

    for (int i = 0; i <= 10; ++i) {
        pet.pointerMoved(0.1 * i, -0.5);
        EXPECT_TRUE(pet.lookActive());
        clock->advance(0.5);
    }
    clock->advance(0.65);
    EXPECT_TRUE(pet.lookActive());
    clock->advance(0.1);
    EXPECT_FALSE(pet.lookActive());
    EXPECT_DOUBLE_EQ(pet.look(), 1.0);
    EXPECT_DOUBLE_EQ(pet.lookY(), -0.5);
}

TEST_F(PetModelTest, WornThingsAreWrittenBackEvenWhenEqual) {
    PetModel pet(settings, hudModel);
    settings.remove(Keys::petCharacter);
    pet.setCharacter(PetCharacter::retro);
    EXPECT_EQ(settings.value(Keys::petCharacter), "retro");
    pet.setSkinID(QStringLiteral("mint"));
    EXPECT_EQ(settings.value(Keys::petSkin), "mint");
    pet.setSkinID(std::nullopt);
    EXPECT_FALSE(settings.contains(Keys::petSkin));
}
