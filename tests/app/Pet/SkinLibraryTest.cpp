#include "Kivro/Base/SettingKeys.h"
#include "PetFixture.h"
#include "ScratchDisk.h"

#include "Kivro/Kit/Palette.h"
#include "Kivro/Pet/ClipFrame.h"
#include "Kivro/Pet/SkinLibrary.h"
#include "Kivro/Pet/UnboxScene.h"
#include "Kivro/Platform/fake/FakeShare.h"
#include "KivroCore/Mascot/SkinFile.h"
#include "KivroCore/Support/Paths.h"

#include <QSignalSpy>

#include <sys/stat.h>

using namespace kivro;
namespace fs = std::filesystem;

namespace {

fs::path fixture(const std::string& name) {
    return test::sourceDir() / "tests" / "fixtures" / "skins" / name;
}

QString qpath(const fs::path& path) {
    return QString::fromStdString(path.string());
}

std::string skinDocument(const std::string& id, const std::string& name, const std::string& top = "#112233") {
    return R"({"id":")" + id + R"(","name":")" + name + R"(","bodyTop":")" + top +
           R"(","bodyBottom":"#445566"})";
}

class SkinLibraryTest : public test::PetFixture {
protected:
    void SetUp() override {
        PetFixture::SetUp();
        auto fake = std::make_unique<FakeShare>();
        share = fake.get();
        Platform::setShare(std::move(fake));
        pet = std::make_unique<PetModel>(settings, hudModel);
        folder = test::testHome() / "data" / "Kivro" / "Skins";
        library = std::make_unique<SkinLibrary>(folder, *pet, hudModel);
        library->setFeedback({[this](const QString& message, const QString& details) {
                                  alerts.push_back({message, details});
                              },
                              [this] { ++beeps; }});
    }

    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const PetSkin& skin : library->custom())
            out.push_back(skin.name);
        return out;
    }

    FakeShare* share = nullptr;
    std::unique_ptr<PetModel> pet;
    fs::path folder;
    std::unique_ptr<SkinLibrary> library;
    std::vector<std::pair<QString, QString>> alerts;
    int beeps = 0;
};

struct BadFile {
    const char* fixture;
    const char* reason;
};

void PrintTo(const BadFile& bad, std::ostream* os) {
    *os << bad.fixture;
}

class SkinLibraryBadFile : public SkinLibraryTest, public ::testing::WithParamInterface<BadFile> {};

} // namespace

TEST_P(SkinLibraryBadFile, IsRefusedWithItsReasonAndWritesNothing) {
    const BadFile& bad = GetParam();
    pet->setSkinID(QStringLiteral("sunset"));
    EXPECT_FALSE(library->install(qpath(fixture(bad.fixture))));
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].first, QStringLiteral("Tuk can't wear \u201C%1\u201D").arg(bad.fixture));
    EXPECT_TRUE(alerts[0].second.contains(QString::fromUtf8(bad.reason))) << alerts[0].second.toStdString();
    EXPECT_TRUE(test::fileNames(folder).empty());
    EXPECT_EQ(pet->skinID(), QStringLiteral("sunset"));
    EXPECT_FALSE(hud().has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, SkinLibraryBadFile,
    ::testing::Values(BadFile{"empty.tukskin", "not valid JSON"},
                      BadFile{"not-json.tukskin", "not valid JSON"},
                      BadFile{"array.tukskin", "does not hold a skin"},
                      BadFile{"wrong-types.tukskin", "\"name\" in the skin file must be a text."},
                      BadFile{"bad-colour.tukskin", "bodyTop and bodyBottom must be #RRGGBB colours."},
                      BadFile{"long-name.tukskin", "The skin needs a name of up to 40 characters."},
                      BadFile{"invalid-utf8.tukskin", "not valid JSON"},
                      BadFile{"missing.tukskin", "No such file or directory"}),
    [](const auto& info) {
        std::string name = info.param.fixture;
        std::ranges::replace(name, '-', '_');
        std::ranges::replace(name, '.', '_');
        return name;
    });

TEST_F(SkinLibraryTest, AHugeFileOrAFifoIsRefusedWithoutHanging) {
    const fs::path dir = test::makeTempDir("incoming");
    test::writeFile(dir / "huge.tukskin", skinDocument("huge", "Huge") + std::string(200'000, ' '));
    ASSERT_EQ(::mkfifo((dir / "pipe.tukskin").c_str(), 0600), 0);
    EXPECT_FALSE(library->install(qpath(dir / "huge.tukskin")));
    EXPECT_FALSE(library->install(qpath(dir / "pipe.tukskin")));
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_TRUE(alerts[0].second.contains("larger than 65536 bytes")) << alerts[0].second.toStdString();
    EXPECT_TRUE(alerts[1].second.contains("not a regular file")) << alerts[1].second.toStdString();
    EXPECT_TRUE(test::fileNames(folder).empty());
}

TEST_F(SkinLibraryTest, MidnightInstallsOnceAsMidnightCustomAndIsWorn) {
    QSignalSpy changed(library.get(), &SkinLibrary::customChanged);
    ASSERT_TRUE(library->install(qpath(fixture("midnight.tukskin"))));
    ASSERT_TRUE(library->install(qpath(fixture("midnight.tukskin"))));
    EXPECT_TRUE(alerts.empty());
    EXPECT_EQ(test::fileNames(folder), std::set<std::string>{"midnight-custom.tukskin"});
    EXPECT_EQ(pet->skinID(), QStringLiteral("midnight-custom"));
    EXPECT_EQ(changed.count(), 1);
    ASSERT_TRUE(hud().has_value());
    EXPECT_EQ(hud()->symbol, QStringLiteral("paintpalette.fill"));
    EXPECT_EQ(hud()->label, QStringLiteral("Midnight"));
    EXPECT_EQ(hud()->tint, Palette::accent());
    EXPECT_FALSE(hud()->value.has_value());
    EXPECT_EQ(library->skin(QStringLiteral("midnight-custom"))->bodyTop, "#4A4F85");
}

TEST_F(SkinLibraryTest, TheClipsAndTheUnboxingWearTheSkinOfTheLibraryHandedIn) {
    ASSERT_TRUE(library->install(qpath(fixture("midnight.tukskin"))));
    const TukColors worn = TukColors::fromSkin(*library->skin(QStringLiteral("midnight-custom")));
    EXPECT_EQ(ClipPet::of(*pet, *library).colors, worn);
    EXPECT_EQ(UnboxScene::petFrame(*pet, *library, UnboxPhase::at(10, 0), 0).colors, worn);
    // Another set of parts with its own library, which lacks the skin, draws the plain pet.
    SkinLibrary other(test::makeTempDir("otherSkins"), *pet, hudModel);
    EXPECT_FALSE(ClipPet::of(*pet, other).colors.has_value());
}

TEST_F(SkinLibraryTest, TheHUDCarriesTheWholeNameForTheNotchToElide) {
    ASSERT_TRUE(library->install(qpath(fixture("long-label.tukskin"))));
    ASSERT_TRUE(hud().has_value());
    EXPECT_EQ(hud()->label, QStringLiteral("A very long skin name"));
    EXPECT_EQ(pet->skinID(), QStringLiteral("long"));
}

TEST_F(SkinLibraryTest, TheListHoldsOnlyValidExactlyNamedFilesSortedByName) {
    test::writeFile(folder / "beta.tukskin", skinDocument("beta", "beta"));
    test::writeFile(folder / "alpha.tukskin", skinDocument("alpha", "Alpha"));
    test::writeFile(folder / "shout.TUKSKIN", skinDocument("shout", "Shout"));
    test::writeFile(folder / "bad.tukskin", skinDocument("bad", "Bad", "#12345G"));
    test::writeFile(folder / ".hidden.tukskin", skinDocument("hidden", "Hidden"));
    SkinLibrary again(folder, *pet, hudModel);
    again.setFeedback({[this](const QString& m, const QString& d) { alerts.push_back({m, d}); }, [] {}});
    std::vector<std::string> listed;
    for (const PetSkin& skin : again.custom())
        listed.push_back(skin.name);
    EXPECT_EQ(listed, (std::vector<std::string>{"Alpha", "beta", "Hidden"}));
    EXPECT_TRUE(alerts.empty());
}

TEST_F(SkinLibraryTest, RemoveDeletesTheIdsFileAndUndressesOnlyItsWearer) {
    test::writeFile(folder / "my favourite.tukskin", skinDocument("fox", "Fox"));
    library->save(PetSkin({.name = "Owl", .bodyTop = "#111111", .bodyBottom = "#222222"}));
    ASSERT_EQ(names(), (std::vector<std::string>{"Fox", "Owl"}));
    const PetSkin fox = *library->skin(QStringLiteral("fox"));
    const PetSkin owl = *library->skin(QStringLiteral("owl"));

    pet->setSkinID(QStringLiteral("owl"));
    library->remove(fox);
    EXPECT_EQ(names(), (std::vector<std::string>{"Fox", "Owl"})); // hand-named: not <id>.tukskin
    EXPECT_EQ(pet->skinID(), QStringLiteral("owl"));

    library->remove(owl);
    EXPECT_EQ(names(), std::vector<std::string>{"Fox"});
    EXPECT_FALSE(pet->skinID().has_value());
    EXPECT_FALSE(settings.contains(Keys::petSkin));
}

TEST_F(SkinLibraryTest, ASkinTheDiskKeepsStaysWornAndSaysWhy) {
    test::ScratchDisk disk(folder);
    KIVRO_NEEDS_SCRATCH_DISK(disk);
    library->save(PetSkin({.name = "Owl", .bodyTop = "#111111", .bodyBottom = "#222222"}));
    const PetSkin owl = *library->skin(QStringLiteral("owl"));
    pet->setSkinID(QStringLiteral("owl"));
    disk.setReadOnly(true);
    library->remove(owl);
    EXPECT_EQ(names(), std::vector<std::string>{"Owl"});
    EXPECT_EQ(pet->skinID(), QStringLiteral("owl"));
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].first, "\u201COwl\u201D is still there");
    EXPECT_EQ(alerts[0].second, "Kivro couldn't remove it: the disk is read-only.");
}

TEST_F(SkinLibraryTest, ABuiltInSkinWinsTheLookup) {
    test::writeFile(folder / "midnight.tukskin", skinDocument("midnight", "Fake Midnight"));
    SkinLibrary again(folder, *pet, hudModel);
    ASSERT_EQ(again.custom().size(), 1u);
    EXPECT_EQ(again.skin(QStringLiteral("midnight"))->name, "Midnight");
    EXPECT_FALSE(again.skin(QStringLiteral("gone")).has_value());
    EXPECT_FALSE(again.skin(std::nullopt).has_value());
}

TEST_F(SkinLibraryTest, SharingTwiceNumbersTheSecondFileAndShowsEach) {
    const PetSkin fox =
        library->save(PetSkin({.name = "Fox", .bodyTop = "#FF8800", .bodyBottom = "#AA4400"}));
    const auto first = library->share(fox);
    const auto second = library->share(fox);
    const fs::path downloads = paths::downloadsFolder();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(*first, downloads / "Fox.tukskin");
    EXPECT_EQ(*second, downloads / "Fox 2.tukskin");
    EXPECT_EQ(SkinFile::read(*second), fox);
    ASSERT_EQ(share->revealed.size(), 2u);
    EXPECT_EQ(share->revealed[1], QList<QUrl>{QUrl::fromLocalFile(qpath(*second))});
    EXPECT_EQ(hud()->label, QStringLiteral("Saved"));
    EXPECT_EQ(beeps, 0);
}

TEST_F(SkinLibraryTest, AForeignNameBecomesOneSafeFileName) {
    ASSERT_TRUE(library->install(qpath(fixture("slash-name.tukskin"))));
    const auto shared = library->share(*library->skin(QStringLiteral("slash")));
    ASSERT_TRUE(shared.has_value());
    EXPECT_EQ(*shared, paths::downloadsFolder() / "Fox-..-..-Evil.tukskin");
}

TEST_F(SkinLibraryTest, AnUnwritableDownloadsFolderOnlyBeeps) {
    const PetSkin fox =
        library->save(PetSkin({.name = "Fox", .bodyTop = "#FF8800", .bodyBottom = "#AA4400"}));
    // A file where the folder should be stops every writer, whatever its rights.
    const fs::path downloads = paths::downloadsFolder();
    fs::create_directories(downloads.parent_path());
    test::writeFile(downloads, "not a folder");
    EXPECT_FALSE(library->share(fox).has_value());
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(share->revealed.empty());
    EXPECT_EQ(test::readFile(downloads), "not a folder");
    EXPECT_FALSE(hud().has_value());
}
