#include "FixtureApp.h"
#include "RunningKivro.h"
#include "SpokenPhrase.h"
#include "X11Driver.h"

#include <gtest/gtest.h>

using namespace kivro;
using namespace kivro::test;

TEST(KivroDictation, HoldingRightAltWhileSpeakingPutsTheWordsIntoTheFocusedField) {
    ASSERT_TRUE(getenv("PULSE_SERVER")) << "run inside tools/test-session.sh";
    const auto wav = spokenWav(kPhrase);
    X11Driver driver;
    ASSERT_TRUE(driver.ok());
    FixtureApp fixture;
    ASSERT_TRUE(waitUntil([&] { return fixture.inFront(); }, 10000));

    RunningKivro kivro;
    ASSERT_TRUE(kivro.waitFor("launch:done")) << kivro.stderrText().toStdString();
    ASSERT_TRUE(waitUntil([&] { return fixture.inFront(); }, 5000)) << "the notch took the focus";

    driver.key(keysym::altR, true);
    QTest::qWait(700); // past the tap: a hold, and the recording runs
    ASSERT_TRUE(run("paplay", {QString::fromStdString(wav.string())}));
    QTest::qWait(300);
    driver.key(keysym::altR, false);

    EXPECT_TRUE(waitUntil([&] { return fixture.field().contains("How are you"); }, 20000))
        << "field: " << fixture.field().toStdString() << "\n"
        << kivro.stderrText().toStdString();
    EXPECT_TRUE(kivro.waitFor("inserted: 3 words")) << kivro.stderrText().toStdString();
    EXPECT_FALSE(kivro.stderrText().contains(kPhrase, Qt::CaseInsensitive)) << "transcripts are never logged";
    EXPECT_TRUE(kivro.stop());
}
