#include "Kivro/AI/EditPanel.h"
#include "Kivro/AI/EditSession.h"
#include "Kivro/Kit/IconButton.h"
#include "Kivro/Kit/Palette.h"
#include "Kivro/Kit/PillButton.h"
#include "Kivro/Kit/SymbolImage.h"
#include "Kivro/Platform/fake/FakeKeyMonitor.h"

#include "WritingFixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace kivro;
using namespace kivro::test;

namespace {

class EditPanelTest : public WritingFixture {
protected:
    void SetUp() override {
        WritingFixture::SetUp();
        // The name of the key in the placeholder follows the layout; the rig's may change under us.
        Platform::setKeyMonitor(std::make_unique<FakeKeyMonitor>());
        session = std::make_unique<EditSession>(*client, hud, pastes());
        session->setNotchHooks([] {}, [] {});
        panel = std::make_unique<EditPanel>(*session);
        panel->resize(560, 300);
        panel->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
        registerOrFail();
        focusField("see you tmrw");
        session->begin();
    }

    void TearDown() override {
        panel.reset();
        session.reset();
        WritingFixture::TearDown();
    }

    void rewrite(const std::string& result) {
        answer("/v1/edit", {result});
        session->setInstruction("More formal");
        session->submit();
        ASSERT_TRUE(waitFor([&] { return !session->streaming(); }));
    }

    bool chipsEnabled() const {
        for (QPushButton* chip : panel->chips())
            if (!chip->isEnabled())
                return false;
        return true;
    }

    std::unique_ptr<EditSession> session;
    std::unique_ptr<EditPanel> panel;
};

TEST_F(EditPanelTest, OneVersionHidesTheNavigatorAndDisablesReplace) {
    EXPECT_EQ(panel->title()->text(), "Editing in Text Editor");
    EXPECT_FALSE(panel->navigator()->isVisible());
    EXPECT_FALSE(panel->replaceButton()->isEnabled());
    EXPECT_EQ(panel->text()->text(), "see you tmrw");
    EXPECT_EQ(panel->text()->textFormat(), Qt::PlainText);
    EXPECT_EQ(panel->instructionField()->placeholderText(),
              "How should it change? Hold right Alt to say it.");
    EXPECT_EQ(panel->replaceButton()->toolTip(), "Put this version into the field (Ctrl+Return)");
    QStringList titles;
    for (QPushButton* chip : panel->chips())
        titles << chip->text();
    EXPECT_EQ(titles, EditSession::suggestions());
}

TEST_F(EditPanelTest, NavigatorReadsOneOfOneThenOriginal) {
    rewrite("See you tomorrow.");
    EXPECT_TRUE(panel->navigator()->isVisible());
    EXPECT_EQ(panel->position()->text(), "1 of 1");
    EXPECT_FALSE(panel->nextButton()->isEnabled());
    EXPECT_TRUE(panel->previousButton()->isEnabled());
    EXPECT_TRUE(panel->replaceButton()->isEnabled());
    EXPECT_EQ(panel->text()->text(), "See you tomorrow.");

    panel->previousButton()->click();
    EXPECT_EQ(panel->position()->text(), "Original");
    EXPECT_FALSE(panel->previousButton()->isEnabled());
    EXPECT_TRUE(panel->nextButton()->isEnabled());
    EXPECT_FALSE(panel->replaceButton()->isEnabled());
    EXPECT_EQ(panel->text()->text(), "see you tmrw");
}

TEST_F(EditPanelTest, StreamingDisablesChipsAndReplaceButKeepsTyping) {
    rewrite("See you tomorrow.");
    auto slow = FakeAIServer::Answer::events({delta("See you "), delta("soon."), doneEvent()});
    slow.chunkDelay = std::chrono::milliseconds(250);
    server.script("/v1/edit", slow);
    panel->chips()[0]->click(); // "Shorter"
    ASSERT_TRUE(session->streaming().has_value());
    EXPECT_EQ(bodies("/v1/edit").size(), 1u);
    EXPECT_FALSE(chipsEnabled());
    EXPECT_FALSE(panel->replaceButton()->isEnabled());
    EXPECT_EQ(panel->wand()->symbol(), "ellipsis");
    EXPECT_EQ(panel->text()->palette().color(QPalette::WindowText), Palette::textSecondary());
    ASSERT_TRUE(waitFor([&] { return panel->text()->text() == "See you "; }));

    QLineEdit* field = panel->instructionField();
    field->setFocus();
    QTest::keyClicks(field, "warmer");
    QTest::keyClick(field, Qt::Key_Return); // no second request while one runs
    EXPECT_EQ(session->instruction(), "Shorterwarmer");

    ASSERT_TRUE(waitFor([&] { return !session->streaming(); }));
    EXPECT_EQ(server.requests("/v1/edit").size(), 2u);
    EXPECT_TRUE(chipsEnabled());
    EXPECT_EQ(panel->wand()->symbol(), "wand.and.stars");
    EXPECT_EQ(panel->position()->text(), "2 of 2");
    EXPECT_EQ(panel->text()->text(), "See you soon.");
    EXPECT_EQ(panel->text()->palette().color(QPalette::WindowText), Palette::text());
}

TEST_F(EditPanelTest, CtrlReturnReplacesOnlyWhileReplaceIsEnabled) {
    panel->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(panel.get()));
    QLineEdit* field = panel->instructionField();
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Return, Qt::ControlModifier);
    QTest::qWait(30);
    EXPECT_TRUE(ax_->writes.empty());
    EXPECT_TRUE(session->hasTarget());

    rewrite("See you tomorrow.");
    QTest::keyClick(field, Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(waitFor([&] { return !ax_->writes.empty(); }));
    EXPECT_EQ(field->property("text"), QString());
    EXPECT_EQ(this->field->value, "See you tomorrow.");
}

TEST_F(EditPanelTest, FailureShowsInGoldUntilTheNextSubmit) {
    server.script("/v1/edit", FakeAIServer::Answer::json(500, {{"message", "The model is resting."}}));
    session->setInstruction("Shorter");
    session->submit();
    ASSERT_TRUE(waitFor([&] { return panel->errorLabel()->isVisible(); }));
    EXPECT_EQ(panel->errorLabel()->text(), "The model is resting.");
    EXPECT_EQ(panel->errorLabel()->palette().color(QPalette::WindowText), Palette::gold());
    EXPECT_EQ(panel->instructionField()->text(), "Shorter");
    rewrite("See you.");
    EXPECT_FALSE(panel->errorLabel()->isVisible());
}

TEST_F(EditPanelTest, HidingThePanelLetsGoOfTheFieldAndDisablesReplace) {
    rewrite("See you tomorrow.");
    ASSERT_TRUE(panel->replaceButton()->isEnabled());
    panel->hide();
    EXPECT_FALSE(session->hasTarget());
    panel->show();
    EXPECT_EQ(panel->position()->text(), "1 of 1");
    EXPECT_FALSE(panel->replaceButton()->isEnabled());
    panel->replaceButton()->click();
    QTest::qWait(30);
    EXPECT_TRUE(ax_->writes.empty());
}

} // namespace
