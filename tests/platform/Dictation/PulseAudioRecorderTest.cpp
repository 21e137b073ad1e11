#include "Kivro/Platform/linux/SoundModule/PulseAudioRecorder.h"
#include "Kivro/Platform/linux/PocketSphinxEngines.h"

#include "SpokenPhrase.h"

#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <mutex>

using namespace kivro;
using namespace kivro::test;

namespace {

// PULSE_SERVER set for the test's length, put back afterwards.
class PulseServer {
public:
    explicit PulseServer(const char* value) : m_saved(getenv("PULSE_SERVER")) {
        if (m_saved)
            m_old = m_saved;
        setenv("PULSE_SERVER", value, 1);
    }
    ~PulseServer() {
        if (m_saved)
            setenv("PULSE_SERVER", m_old.c_str(), 1);
        else
            unsetenv("PULSE_SERVER");
    }

private:
    const char* m_saved;
    std::string m_old;
};

} // namespace

TEST(PulseAudioRecorderTest, HearsWhatIsPlayedWithItsLevel) {
    ASSERT_TRUE(getenv("PULSE_SERVER")) << "run inside tools/test-session.sh";
    const auto wav = spokenWav(kPhrase);
    PulseAudioRecorder recorder;
    std::atomic<float> peak = 0;
    std::atomic<int> reads = 0;
    std::mutex mutex;
    std::string failure;
    recorder.start(
        [&](float level) {
            ++reads;
            if (level > peak)
                peak = level;
        },
        [&](const std::string& text) {
            std::lock_guard lock(mutex);
            failure = text;
        });
    QThread::msleep(300);
    ASSERT_TRUE(run("paplay", {QString::fromStdString(wav.string())}));
    QThread::msleep(300);
    recorder.stop();
    EXPECT_EQ(failure, "");
    EXPECT_GE(peak.load(), 0.2f);
    EXPECT_GT(reads.load(), 10);

    const std::vector<float> samples = recorder.samples();
    EXPECT_GT(samples.size(), wavSamples(wav).size());
    PocketSphinxEngines engines;
    auto engine = engines.load(*engines.packagedModel());
    const auto texts = engine->transcribe(samples, {});
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts.front(), kPhrase);

    recorder.start({}, {});
    recorder.stop();
    EXPECT_LT(recorder.samples().size(), samples.size()) << "a new recording starts empty";
}

TEST(PulseAudioRecorderTest, WithoutASoundServerItFailsWithTheServersText) {
    const auto dir = makeTempDir("nopulse");
    const std::string address = "unix:" + (dir / "none").string();
    PulseServer server(address.c_str());
    PulseAudioRecorder recorder;
    std::atomic<bool> failed = false;
    std::string text;
    recorder.start({}, [&](const std::string& t) {
        text = t;
        failed = true;
    });
    for (int i = 0; i < 100 && !failed; ++i)
        QThread::msleep(20);
    recorder.stop();
    ASSERT_TRUE(failed);
    EXPECT_FALSE(text.empty());
    EXPECT_TRUE(recorder.samples().empty());
}
