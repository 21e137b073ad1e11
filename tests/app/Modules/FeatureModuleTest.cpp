// The features whose libraries live in modules: each loads its module when first used, and says
// so where the user asked when the module is missing.
#include "Kivro/Platform/FeatureModule.h"
#include "Kivro/App/Logging.h"
#include "Kivro/Pet/ClipEncoders.h"
#include "Kivro/Platform/Accessibility.h"
#include "Kivro/Platform/linux/ModuleCalendarStore.h"
#include "Kivro/Platform/linux/PocketSphinxEngines.h"
#include "Kivro/Platform/linux/SoundModule.h"
#include "Kivro/Shelf/FileActions.h"
#include "Kivro/Shelf/MediaWork.h"
#include "Kivro/Shelf/ShelfModel.h"
#include "Kivro/Shelf/ShelfThumbnail.h"

#include "LogCapture.h"
#include "ShelfRig.h"
#include "TestEnv.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QTest>
#include <gtest/gtest.h>

#include <fstream>

#include "KivroCore/Support/Log.h"

using namespace kivro;
namespace fs = std::filesystem;

namespace {

class FeatureModuleTest : public ::testing::Test {
protected:
    ~FeatureModuleTest() override { withModules(); }

    // Points the app at a module folder with nothing in it.
    void withoutModules() {
        Platform::setModuleLoader(
            std::make_unique<ModuleLoader>(QString::fromStdString(test::makeTempDir("modules").string())));
    }
    // Back to the modules beside the program.
    void withModules() { Platform::setModuleLoader(nullptr); }

    fs::path dir = test::makeTempDir("files");
};

TEST_F(FeatureModuleTest, EachModuleLoadsFromBesideTheProgram) {
    QString error;
    EXPECT_NE(MediaWorkModule().work(&error), nullptr) << error.toStdString();
    EXPECT_NO_THROW(ClipEncoderModule().encoders());
    ModuleCalendarStore calendars;
    EXPECT_NE(calendars.loaded(), nullptr);
    EXPECT_NE(SoundModule::get(), nullptr);
    // The decoder's module answers for a folder that holds a model; without one the app says so itself.
    if (auto model = PocketSphinxEngines().packagedModel())
        EXPECT_NE(PocketSphinxEngines().load(*model), nullptr);
}

TEST_F(FeatureModuleTest, CoreLinesLoggedInsideAModuleReachTheAppsCategories) {
    test::LogCapture log;
    installCoreLogSink();
    MediaWorkModule module;
    QString error;
    MediaWork* work = module.work(&error);
    ASSERT_NE(work, nullptr) << error.toStdString();
    // The module's own copy of the zip writer logs why the archive could not be written, then throws.
    std::ofstream(dir / "a.txt") << "text";
    ziparchive::Entry entry;
    entry.name = "a.txt";
    entry.source = dir / "a.txt";
    EXPECT_THROW(work->writeZip({entry}, dir / "no-such-folder" / "a.zip"), ZipError);
    log::setSink({});
    EXPECT_TRUE(log.has({QStringLiteral("com.nelu.kivro.shelf: zip: ")}))
        << log.all().join(QLatin1Char('\n')).toStdString();
}

TEST_F(FeatureModuleTest, AFileActionWithoutItsModuleFailsNamingIt) {
    withoutModules();
    QStringList alerts;
    test::ShelfRig rig({[&](const QString& details) { alerts << details; },
                        [](const QString&) -> std::optional<QString> { return std::nullopt; }},
                       {}, [](const fs::path&) { return true; });
    FileActions& actions = rig.actions;
    QImage image(20, 10, QImage::Format_RGB32);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(QString::fromStdString((dir / "a.png").string())));

    actions.convert({ShelfModel::fileUrl(dir / "a.png")}, FileActions::ImageFormat::jpeg);
    QTRY_VERIFY_WITH_TIMEOUT(!alerts.isEmpty(), 30'000);
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_TRUE(alerts.front().contains(QLatin1String(MediaWork::kModule))) << alerts.front().toStdString();
    EXPECT_FALSE(fs::exists(dir / "a.jpeg"));

    alerts.clear();
    actions.zip({ShelfModel::fileUrl(dir / "a.png")});
    QTRY_VERIFY_WITH_TIMEOUT(!alerts.isEmpty(), 30'000);
    EXPECT_TRUE(alerts.front().contains(QLatin1String(MediaWork::kModule))) << alerts.front().toStdString();
    EXPECT_FALSE(fs::exists(dir / "a.zip"));

    alerts.clear();
    actions.copyText({ShelfModel::fileUrl(dir / "a.png")});
    QTRY_VERIFY_WITH_TIMEOUT(!alerts.isEmpty(), 30'000);
    EXPECT_TRUE(alerts.front().contains(QLatin1String(MediaWork::kModule))) << alerts.front().toStdString();
}

TEST_F(FeatureModuleTest, ThumbnailsOfImagesNeedNoModule) {
    withoutModules();
    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(QString::fromStdString((dir / "a.png").string())));
    {
        QPdfWriter pdf(QString::fromStdString((dir / "a.pdf").string()));
        QPainter painter(&pdf);
        painter.drawText(100, 100, QStringLiteral("page"));
    }
    MediaWorkModule missing;
    EXPECT_FALSE(ShelfThumbnail::make(dir / "a.png", 64, missing).isNull());
    EXPECT_TRUE(ShelfThumbnail::make(dir / "a.pdf", 64, missing).isNull()) << "the tile keeps its icon";
    withModules();
    MediaWorkModule present;
    EXPECT_FALSE(ShelfThumbnail::make(dir / "a.pdf", 64, present).isNull());
}

TEST_F(FeatureModuleTest, ClipsAndDictationWithoutTheirModulesFailNamingThem) {
    withoutModules();
    try {
        ClipEncoderModule().encoders();
        ADD_FAILURE() << "no error";
    } catch (const ClipError& error) {
        EXPECT_NE(std::string(error.what()).find(ClipEncoders::kModule), std::string::npos) << error.what();
    }
    const auto model = PocketSphinxEngines().packagedModel();
    if (!model)
        GTEST_SKIP() << "pocketsphinx-en-us is not installed";
    try {
        PocketSphinxEngines().load(*model);
        ADD_FAILURE() << "no error";
    } catch (const SpeechError& error) {
        EXPECT_NE(std::string(error.what()).find("kivro-speech.so"), std::string::npos) << error.what();
    }
}

TEST_F(FeatureModuleTest, WithoutTheSoundModuleRecordingFailsNamingItAndTheRestIsSilent) {
    withoutModules();
    std::string failure;
    auto recorder = Platform::backend::make<AudioRecorder>();
    recorder->start([](float) {}, [&](const std::string& description) { failure = description; });
    recorder->stop();
    EXPECT_NE(failure.find(SoundModule::kModule), std::string::npos) << failure;
    EXPECT_TRUE(recorder->samples().empty());
    auto server = Platform::backend::make<SoundServer>();
    EXPECT_TRUE(server->outputs().empty());
    EXPECT_FALSE(server->defaultDevice(SoundServer::Direction::output));
    EXPECT_FALSE(server->setVolume(SoundServer::Direction::output, 0, 0.5));
    Platform::backend::make<Sounds>()->play("message");
}

TEST_F(FeatureModuleTest, WithoutTheAccessibilityModuleOtherAppsReadAsWithoutTheBus) {
    withoutModules();
    auto accessibility = Platform::backend::make<Accessibility>();
    EXPECT_FALSE(accessibility->isAvailable());
    EXPECT_FALSE(accessibility->readFocusedField({}));
    std::optional<Accessibility::WriteResult> written;
    accessibility->write(nullptr, "text", Accessibility::Placement::wholeField,
                         [&](Accessibility::WriteResult result) { written = result; });
    QTRY_VERIFY(written.has_value());
    EXPECT_EQ(*written, Accessibility::WriteResult::failed);
    withModules();
    EXPECT_NE(Platform::backend::make<Accessibility>(), nullptr);
}

TEST_F(FeatureModuleTest, WithoutItsModuleTheDesktopCalendarKnowsNoCalendars) {
    withoutModules();
    ModuleCalendarStore calendars;
    calendars.start(TimePoint{}, TimePoint{} + std::chrono::hours(24));
    QCoreApplication::processEvents();
    calendars.refresh();
    calendars.setWindow(TimePoint{}, TimePoint{} + std::chrono::hours(48));
    EXPECT_EQ(calendars.loaded(), nullptr);
    EXPECT_FALSE(calendars.hasCalendars());
    EXPECT_TRUE(calendars.calendars().empty());
    EXPECT_TRUE(calendars.ownAddresses().empty());
}

} // namespace
