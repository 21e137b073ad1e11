#include "Kivro/Platform/FrontApp.h"

#include "RunningKivro.h"
#include "SpokenPhrase.h"
#include "X11Driver.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace kivro;
using namespace kivro::test;

namespace {

// The fixture app in front with its text field focused, its fields dumped to a file on change.
class FixtureApp {
public:
    FixtureApp() {
        m_dump = QString::fromStdString((makeTempDir("fixture") / "fields.json").string());
        m_process.setProgram(KIVRO_A11Y_FIXTURE);
        m_process.setArguments({"--focus", "field", "--dump", m_dump});
        m_process.start();
        m_process.waitForStarted(5000);
    }
    ~FixtureApp() {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    bool inFront() {
        auto app = Platform::frontApp().current();
        return app && app->pid == m_process.processId() && QFile::exists(m_dump);
    }
    QString field() const {
        QFile file(m_dump);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object().value("field").toString();
    }

private:
    QProcess m_process;
    QString m_dump;
};

} // namespace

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
    QTest::qWait(500); // the fixture's field reaches the accessibility bus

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
