#include "PetFixture.h"

#include "Kivro/Pet/SkinEditor.h"
#include "Kivro/Pet/SkinLibrary.h"
#include "Kivro/Pet/TukView.h"
#include "Kivro/Platform/fake/FakeShare.h"
#include "KivroCore/Mascot/SkinFile.h"
#include "KivroCore/Support/Paths.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace kivro;
namespace fs = std::filesystem;

namespace {

class SkinEditorTest : public test::PetFixture {
protected:
    void SetUp() override {
        PetFixture::SetUp();
        auto fake = std::make_unique<FakeShare>();
        share = fake.get();
        Platform::setShare(std::move(fake));
        pet = std::make_unique<PetModel>(settings, hudModel);
    }
    void makeLibrary(const fs::path& at) {
        library = std::make_unique<SkinLibrary>(at, *pet, hudModel);
        library->setFeedback({[](const QString&, const QString&) {}, [this] { ++beeps; }});
        editor = std::make_unique<SkinEditor>(*library, *pet);
        editor->show();
    }
    fs::path folder() const { return test::testHome() / "skins"; }

    FakeShare* share = nullptr;
    std::unique_ptr<PetModel> pet;
    std::unique_ptr<SkinLibrary> library;
    std::unique_ptr<SkinEditor> editor;
    int beeps = 0;
};

} // namespace

TEST_F(SkinEditorTest, TheFirstStateSavesMyTukAndThePetWearsIt) {
    makeLibrary(folder());
    editor->saveButton()->click();
    EXPECT_EQ(editor->result(), QDialog::Accepted);
    const PetSkin saved = SkinFile::read(folder() / "my-tuk.tukskin");
    EXPECT_EQ(saved.name, "My Tuk");
    EXPECT_EQ(saved.bodyTop, "#B8F28A");
    EXPECT_EQ(saved.bodyBottom, "#5BB84A");
    EXPECT_EQ(saved.face, "#16161A");
    EXPECT_EQ(saved.cheeks, "#FF6FA5");
    EXPECT_EQ(saved.glow, "#A6F25C");
    EXPECT_EQ(pet->skinID(), QStringLiteral("my-tuk"));
    EXPECT_TRUE(share->revealed.empty());
}

TEST_F(SkinEditorTest, ABlankNameShowsTheMessageAndWritesNothing) {
    makeLibrary(folder());
    editor->nameField()->setText("   ");
    editor->saveAndShareButton()->click();
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->errorLabel()->text(), "The skin needs a name of up to 40 characters.");
    EXPECT_TRUE(fs::is_empty(folder()));
    EXPECT_TRUE(share->revealed.empty());
    EXPECT_FALSE(pet->skinID().has_value());
}

TEST_F(SkinEditorTest, MidnightBecomesMidnightCustomWithThePickedColours) {
    makeLibrary(folder());
    editor->nameField()->setText("Midnight");
    editor->setColor(SkinEditor::Swatch::top, QColor::fromHsvF(0.6f, 0.5f, 0.4f));
    editor->setColor(SkinEditor::Swatch::glow, QColor(255, 0, 128, 10));
    EXPECT_EQ(editor->previews()[0]->currentFrame().colors->top.name(),
              QString::fromStdString(skinHex(QColor::fromHsvF(0.6f, 0.5f, 0.4f))).toLower())
        << "the previews follow the colours";
    editor->saveButton()->click();
    const PetSkin saved = SkinFile::read(folder() / "midnight-custom.tukskin");
    EXPECT_EQ(saved.bodyTop, skinHex(QColor::fromHsvF(0.6f, 0.5f, 0.4f)));
    EXPECT_EQ(saved.glow, "#FF0080") << "opacity is ignored";
    EXPECT_EQ(pet->skinID(), QStringLiteral("midnight-custom"));
}

TEST_F(SkinEditorTest, SaveAndShareSharesTheSavedSkin) {
    makeLibrary(folder());
    EXPECT_EQ(editor->saveAndShareButton()->text(), "Save && Share\u2026") << "the & is no mnemonic";
    editor->nameField()->setText("Fox");
    editor->saveAndShareButton()->click();
    EXPECT_EQ(editor->result(), QDialog::Accepted);
    ASSERT_EQ(share->revealed.size(), 1u);
    EXPECT_EQ(share->revealed[0].front().toLocalFile().toStdString(),
              (paths::downloadsFolder() / "Fox.tukskin").string());
}

TEST_F(SkinEditorTest, SaveAndShareWithAnUnwritableFolderSharesNothing) {
    // A file where the library's folder should be: no write can succeed, whoever runs the test.
    test::writeFile(folder(), "not a folder");
    makeLibrary(folder() / "Skins");
    editor->nameField()->setText("Fox");
    editor->saveAndShareButton()->click();
    EXPECT_TRUE(editor->isVisible());
    EXPECT_FALSE(editor->errorLabel()->text().isEmpty());
    EXPECT_TRUE(share->revealed.empty());
    EXPECT_FALSE(fs::exists(paths::downloadsFolder() / "Fox.tukskin"));
    EXPECT_FALSE(pet->skinID().has_value());
    EXPECT_EQ(editor->nameField()->text(), "Fox") << "everything entered stays";
}
