#include "Kivro/Base/SettingKeys.h"
#include "PetFixture.h"

#include "Kivro/Pet/ClipEncoders.h"
#include "Kivro/Pet/ClipExport.h"
#include "Kivro/Pet/SkinLibrary.h"
#include "Kivro/Platform/fake/FakeShare.h"
#include "KivroCore/Support/Files.h"
#include "KivroCore/Support/Paths.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QSignalSpy>
#include <QThread>

#include <atomic>
#include <mutex>

using namespace kivro;
namespace fs = std::filesystem;

namespace {

class ClipExportTest : public test::PetFixture {
protected:
    void SetUp() override {
        PetFixture::SetUp();
        auto fake = std::make_unique<FakeShare>();
        share = fake.get();
        Platform::setShare(std::move(fake));
        downloads = paths::downloadsFolder();
        fs::create_directories(downloads);
        pet = std::make_unique<PetModel>(settings, hudModel);
        skins = std::make_unique<SkinLibrary>(test::makeTempDir("skins"), *pet, hudModel);
        exports = std::make_unique<ClipExport>(*pet, *skins, encoders, hudModel);
        exports->setFrameDrawnHook([this](int) {
            ++drawn;
            if (QThread::currentThread() == QCoreApplication::instance()->thread())
                ++drawnOnGuiThread;
        });
        QObject::connect(&hudModel, &HUDModel::currentChanged, &context, [this] {
            if (const auto& current = hudModel.current())
                huds.push_back(*current);
        });
    }
    void TearDown() override { exports.reset(); }

    std::set<std::string> files() const { return test::fileNames(downloads); }

    FakeShare* share = nullptr;
    fs::path downloads;
    std::atomic<int> drawn{0};
    std::atomic<int> drawnOnGuiThread{0};
    std::vector<HUDModel::HUD> huds;
    QObject context;
    ClipEncoderModule encoders;
    std::unique_ptr<PetModel> pet;
    std::unique_ptr<SkinLibrary> skins;
    std::unique_ptr<ClipExport> exports;
};

} // namespace

TEST_F(ClipExportTest, RendersOffTheGuiThreadAndFillsTheBarBeforeSaved) {
    std::vector<MascotSignal::Kind> handled;
    QObject::connect(pet.get(), &PetModel::signalHandled, &context,
                     [&](const MascotSignal& signal) { handled.push_back(signal.kind()); });
    QSignalSpy finished(exports.get(), &ClipExport::finished);
    exports->start(ClipStudio::Scene::levelUp);
    // "Rendering…" shows at once, before any frame.
    ASSERT_FALSE(huds.empty());
    EXPECT_EQ(huds.front().symbol, "film.stack");
    EXPECT_EQ(huds.front().label, "Rendering\u2026");
    EXPECT_FALSE(huds.front().value.has_value());
    ASSERT_TRUE(finished.wait(180000));
    EXPECT_TRUE(finished.at(0).at(0).toBool()) << finished.at(0).at(1).toString().toStdString();

    EXPECT_EQ(drawn.load(), 180);
    EXPECT_EQ(drawnOnGuiThread.load(), 0);
    // The bar only grows, reaches 1, and then "Saved" replaces it.
    double last = 0;
    std::size_t full = huds.size();
    for (std::size_t i = 0; i < huds.size(); ++i) {
        if (!huds[i].value)
            continue;
        EXPECT_GE(*huds[i].value, last);
        last = *huds[i].value;
        if (last == 1.0 && full == huds.size())
            full = i;
    }
    ASSERT_LT(full, huds.size());
    EXPECT_EQ(huds.back().label, "Saved");
    EXPECT_EQ(huds.back().symbol, "film.fill");
    EXPECT_GT(huds.size() - 1, full);
    EXPECT_EQ(handled, std::vector<MascotSignal::Kind>{MascotSignal::Kind::celebrate});

    const fs::path video = downloads / "Tuk \u2013 Level up.mp4";
    const fs::path gif = downloads / "Tuk \u2013 Level up.gif";
    EXPECT_EQ(files(), (std::set<std::string>{video.filename().string(), gif.filename().string()}));
    ASSERT_EQ(share->revealed.size(), 1u);
    EXPECT_EQ(share->revealed[0], (QList<QUrl>{QUrl::fromLocalFile(QString::fromStdString(video.string())),
                                               QUrl::fromLocalFile(QString::fromStdString(gif.string()))}));
}

TEST_F(ClipExportTest, ANameThatIsAPathStaysInDownloads) {
    settings.set(Keys::petName, "../../.config/evil");
    QSignalSpy finished(exports.get(), &ClipExport::finished);
    exports->start(ClipStudio::Scene::dance);
    ASSERT_TRUE(finished.wait(180000));
    settings.remove(Keys::petName);
    EXPECT_EQ(files(), (std::set<std::string>{"-..-.config-evil \u2013 Dance party.mp4",
                                              "-..-.config-evil \u2013 Dance party.gif"}));
}

TEST_F(ClipExportTest, AMissingDownloadsFolderIsMadeWhereTheUserFoldersSay) {
    fs::remove_all(downloads);
    test::writeFile(paths::configHome() / "user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/Fetched files\"\n");
    const fs::path fetched = paths::home() / "Fetched files";
    QSignalSpy finished(exports.get(), &ClipExport::finished);
    exports->start(ClipStudio::Scene::snack);
    ASSERT_TRUE(finished.wait(180000));
    EXPECT_TRUE(finished.at(0).at(0).toBool()) << finished.at(0).at(1).toString().toStdString();
    EXPECT_EQ(test::fileNames(fetched),
              (std::set<std::string>{"Tuk \u2013 Snack time.mp4", "Tuk \u2013 Snack time.gif"}));
    EXPECT_EQ(files::permissions(fetched), 0755u);
    EXPECT_EQ(exports->alert(), nullptr);
}

TEST_F(ClipExportTest, ADownloadsFolderThatCannotBeMadeSaysWhyAndLeavesNoFile) {
    fs::remove_all(downloads);
    // A file stands where a parent folder of Downloads would be.
    test::writeFile(paths::home() / "blocked", "");
    test::writeFile(paths::configHome() / "user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/blocked/Downloads\"\n");
    QSignalSpy finished(exports.get(), &ClipExport::finished);
    exports->start(ClipStudio::Scene::snack);
    ASSERT_EQ(finished.size(), 1);
    EXPECT_FALSE(finished.at(0).at(0).toBool());
    ASSERT_TRUE(hud().has_value());
    EXPECT_EQ(hud()->label, "Failed");
    EXPECT_EQ(hud()->tint, QColor(Qt::red));
    QMessageBox* alert = exports->alert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->text(), "Couldn't save the clip");
    const QString blocked = QString::fromStdString((paths::home() / "blocked").string());
    EXPECT_EQ(alert->informativeText(), "cannot create the folder " + blocked + ": File exists");
    alert->done(QMessageBox::Ok);
    EXPECT_TRUE(share->revealed.empty());
    EXPECT_EQ(exports->running(), 0);
}

TEST_F(ClipExportTest, QuittingMidExportRemovesItsFiles) {
    exports->start(ClipStudio::Scene::pet);
    exports->start(ClipStudio::Scene::pet);
    EXPECT_EQ(files().size(), 4u) << "both exports claimed their names";
    while (drawn.load() < 3)
        QThread::msleep(5);
    exports->cancelAll();
    EXPECT_EQ(exports->running(), 0);
    EXPECT_TRUE(files().empty());
    // The cancelled exports report nothing later.
    QSignalSpy finished(exports.get(), &ClipExport::finished);
    QCoreApplication::processEvents();
    EXPECT_EQ(finished.size(), 0);
    EXPECT_TRUE(share->revealed.empty());
}
