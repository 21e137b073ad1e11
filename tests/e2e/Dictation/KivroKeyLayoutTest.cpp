// The Kivro key of the real program under a keyboard layout whose right Alt key is AltGr.
#include "FixtureApp.h"
#include "RunningKivro.h"
#include "X11Driver.h"

#include <gtest/gtest.h>

using namespace kivro;
using namespace kivro::test;

TEST(KivroKeyLayout, UnderAGermanLayoutAltGrTypesTheAtSignAndNeverStartsKivro) {
    ASSERT_TRUE(getenv("PULSE_SERVER")) << "run inside tools/test-session.sh";
    X11Driver driver;
    ASSERT_TRUE(driver.ok());
    KeyboardLayout german("de");
    ASSERT_TRUE(german.ok());
    FixtureApp fixture;
    ASSERT_TRUE(waitUntil([&] { return fixture.inFront(); }, 10000));
    RunningKivro kivro;
    ASSERT_TRUE(kivro.waitFor("launch:done")) << kivro.stderrText().toStdString();
    ASSERT_TRUE(waitUntil([&] { return fixture.inFront(); }, 5000)) << "the notch took the focus";

    // AltGr+Q as typed in one go, then as a slower hand types it, holding AltGr a moment first.
    for (int holdMs : {0, 700}) {
        driver.physicalKey(keycode::rightAlt, true);
        QTest::qWait(holdMs);
        driver.physicalKey(keycode::q, true);
        driver.physicalKey(keycode::q, false);
        driver.physicalKey(keycode::rightAlt, false);
    }
    EXPECT_TRUE(waitUntil([&] { return fixture.field() == "@@"; }, 5000)) << fixture.field().toStdString();
    QTest::qWait(1500);
    EXPECT_FALSE(kivro.stderrText().contains("com.nelu.kivro.dictation")) << "AltGr started dictation:\n"
                                                                          << kivro.stderrText().toStdString();

    // Here the right Ctrl key is the Kivro key: a hold of it records.
    driver.physicalKey(keycode::rightCtrl, true);
    QTest::qWait(700);
    driver.physicalKey(keycode::rightCtrl, false);
    EXPECT_TRUE(kivro.waitFor("released:", 10000)) << kivro.stderrText().toStdString();
    EXPECT_TRUE(kivro.stop());
}
