#include "Kivro/Dictation/Dictation.h"
#include "Kivro/Base/SettingKeys.h"

#include "Kivro/Base/HUDModel.h"
#include "Kivro/Base/MicLevel.h"
#include "Kivro/Base/PasteQueue.h"
#include "Kivro/Platform/fake/FakeAccessibility.h"
#include "Kivro/Platform/fake/FakeAudioRecorder.h"
#include "Kivro/Platform/fake/FakeClipboardOwner.h"
#include "Kivro/Platform/fake/FakeClock.h"
#include "Kivro/Platform/fake/FakeFrontApp.h"
#include "Kivro/Platform/fake/FakeKeySender.h"
#include "Kivro/Platform/fake/FakeSpeechEngines.h"
#include "Kivro/Platform/fake/FakeWindowSystem.h"

#include "AIClientFixture.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMimeData>

#include <cmath>

using namespace kivro;
using namespace kivro::test;

namespace {

using Outcome = Dictation::Outcome;

// Dictation with a fake engine, recorder, clock and desktop, and a real stand-in of the AI service.
class DictationTest : public AIClientFixture {
protected:
    void SetUp() override {
        AIClientFixture::SetUp();
        auto clock = std::make_unique<FakeClock>();
        m_clock = clock.get();
        Platform::setClock(std::move(clock));
        auto keys = std::make_unique<FakeKeySender>();
        m_keys = keys.get();
        Platform::setKeySender(std::move(keys));
        auto ax = std::make_unique<FakeAccessibility>();
        m_ax = ax.get();
        Platform::setAccessibility(std::move(ax));
        auto front = std::make_unique<FakeFrontApp>();
        m_front = front.get();
        m_front->app =
            RunningApp{7, 4242, "org.gnome.TextEditor", "Text Editor", "/usr/bin/gnome-text-editor"};
        Platform::setFrontApp(std::move(front));
        auto windows = std::make_unique<FakeWindowSystem>();
        windows->alive = {7, 8};
        Platform::setWindowSystem(std::move(windows));
        Platform::setClipboardOwner(std::make_unique<FakeClipboardOwner>());
        auto* mime = new QMimeData;
        mime->setText("user text");
        QGuiApplication::clipboard()->setMimeData(mime);

        m_model = makeTempDir("model");
        settings->set(Keys::dictationModelFolder, QString::fromStdString(m_model.string()));
        makeDictation();
    }

    void TearDown() override {
        dictation.reset();
        pasteQueue.finishNow();
    }

    void makeDictation() {
        dictation = std::make_unique<Dictation>(
            *settings, hud, engines, recorder, [this]() -> AIClient& { return *client; },
            [this]() -> PasteQueue& { return pasteQueue; });
        dictation->setMicLevel(&micLevel);
        QObject::connect(dictation.get(), &Dictation::processed,
                         [this](Outcome o) { outcomes.push_back(o); });
        QObject::connect(dictation.get(), &Dictation::petSignal,
                         [this](const MascotSignal& s) { pet.push_back(s); });
    }

    // Lets queued answers and the worker run until `done` holds, the fake clock keeping pace with
    // real time (a real server answers in real time).
    bool runUntil(const std::function<bool()>& done) {
        QElapsedTimer real;
        real.start();
        qint64 last = 0;
        while (!done()) {
            if (real.elapsed() > 15000)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            // Never ahead of real time: a busy loop must not race the fake clock past a time-out.
            const qint64 now = real.nsecsElapsed();
            m_clock->advance(static_cast<double>(now - last) / 1e9);
            last = now;
        }
        return true;
    }

    // Starts and ends one recording of `samples` samples whose loudest read was `peak`, heard as
    // `heard`.
    void record(std::size_t samples, float peak, std::vector<std::string> heard) {
        recorder.next.assign(samples, 0.1f);
        {
            std::lock_guard lock(engines.mutex);
            engines.heard = std::move(heard);
        }
        dictation->start(false);
        recorder.level(peak);
        dictation->finish();
    }
    Outcome dictate(std::size_t samples, float peak, std::vector<std::string> heard) {
        const std::size_t before = outcomes.size();
        record(samples, peak, std::move(heard));
        EXPECT_TRUE(runUntil([&] { return outcomes.size() > before; }));
        return outcomes.size() > before ? outcomes.back() : Outcome::failed;
    }

    std::optional<QString> hudLabel() const {
        const auto& current = hud.current();
        return current ? current->label : std::nullopt;
    }

    nlohmann::json cleanupBody() {
        auto requests = server.requests("/v1/cleanup");
        return requests.empty() ? nlohmann::json() : nlohmann::json::parse(requests.back().body);
    }

    HUDModel hud;
    PasteQueue pasteQueue;
    FakeSpeechEngines engines;
    FakeAudioRecorder recorder;
    MicLevel micLevel;
    std::unique_ptr<Dictation> dictation;
    std::vector<Outcome> outcomes;
    std::vector<MascotSignal> pet;
    FakeClock* m_clock = nullptr;
    FakeKeySender* m_keys = nullptr;
    FakeAccessibility* m_ax = nullptr;
    FakeFrontApp* m_front = nullptr;
    std::filesystem::path m_model;
};

constexpr std::size_t kSecond = 16000;

} // namespace

TEST_F(DictationTest, TooShortIsNotTranscribed) {
    EXPECT_EQ(dictate(5599, 0.5f, {"hello there"}), Outcome::tooShort);
    EXPECT_EQ(hudLabel(), "Hold to talk");
    EXPECT_EQ(engines.loads, 0);
    EXPECT_EQ(dictate(5600, 0.5f, {"hello there"}), Outcome::inserted);
    EXPECT_EQ(engines.transcriptions, 1);
    EXPECT_EQ(dictation->history(), QStringList{"Hello there"});
}

TEST_F(DictationTest, InventedTranscriptIsDroppedWhenShortOrQuiet) {
    struct Case {
        double seconds;
        float peak;
        Outcome outcome;
    } cases[] = {
        {2.0, 0.5f, Outcome::dropped},
        {3.0, 0.5f, Outcome::inserted},
        {3.0, 0.1f, Outcome::dropped},
    };
    for (const Case& c : cases) {
        const auto before = dictation->history().size();
        EXPECT_EQ(dictate(std::size_t(c.seconds * kSecond), c.peak, {"Thank you."}), c.outcome)
            << c.seconds << " s, peak " << c.peak;
        if (c.outcome == Outcome::dropped) {
            EXPECT_EQ(hudLabel(), "Didn't catch that");
            EXPECT_EQ(dictation->history().size(), before);
        }
    }
    EXPECT_EQ(dictate(3 * kSecond, 0.5f, {"", "  [BLANK_AUDIO] "}), Outcome::dropped) << "nothing heard";
}

TEST_F(DictationTest, PastesIntoTheFocusWithAWordCountAndKeepsTheClipboard) {
    settings->set(Keys::dictationStyle, "verbatim");
    QString pasted;
    m_keys->onSend = [&](const std::string& chord) {
        if (chord == "ctrl+v")
            pasted = QGuiApplication::clipboard()->text();
    };
    EXPECT_EQ(dictate(3 * kSecond, 0.5f, {"um hello", "new line world"}), Outcome::inserted);
    EXPECT_EQ(pasted, "um hello new line world");
    EXPECT_EQ(hudLabel(), "5 words");
    EXPECT_TRUE(runUntil([this] { return !pasteQueue.isBusy(); }));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "user text");
    EXPECT_EQ(micLevel.value(), 0.0f);

    const std::vector<MascotSignal::Kind> kinds = {
        MascotSignal::Kind::dictating, MascotSignal::Kind::dictating, MascotSignal::Kind::assistantBusy,
        MascotSignal::Kind::assistantBusy};
    ASSERT_EQ(pet.size(), kinds.size());
    for (std::size_t i = 0; i < kinds.size(); ++i)
        EXPECT_EQ(pet[i].kind(), kinds[i]) << i;
}

TEST_F(DictationTest, WithoutAFieldNothingIsPastedIntoAWindowThatCameUpMeanwhile) {
    recorder.next.assign(3 * kSecond, 0.1f);
    engines.heard = {"meant for the editor"};
    dictation->start(false);
    recorder.level(0.5f);
    m_front->app = RunningApp{8, 99, "org.gnome.Terminal", "Terminal", "/usr/bin/gnome-terminal"};
    dictation->finish();
    ASSERT_TRUE(runUntil([&] { return !outcomes.empty(); }));
    EXPECT_EQ(outcomes.back(), Outcome::notPasted);
    EXPECT_EQ(hudLabel(), "Not pasted");
    EXPECT_TRUE(m_keys->sent.empty());
    EXPECT_EQ(dictation->history(), QStringList{"Meant for the editor"});
}

TEST_F(DictationTest, ARedirectGetsTheLightTextWhateverTheStyle) {
    QStringList routed;
    dictation->setRedirect("edit", [&](const QString& text) { routed << text; });
    for (const char* style : {"verbatim", "polish"}) {
        settings->set(Keys::dictationStyle, style);
        EXPECT_EQ(dictate(3 * kSecond, 0.5f, {"um the the plan"}), Outcome::redirected);
    }
    EXPECT_EQ(routed, (QStringList{"The plan", "The plan"}));
    EXPECT_TRUE(dictation->history().isEmpty());
    EXPECT_TRUE(m_keys->sent.empty());
    EXPECT_EQ(hudLabel(), std::nullopt) << "no word count";
    EXPECT_TRUE(server.requests("/v1/cleanup").empty());

    dictation->clearRedirect("chat");
    EXPECT_EQ(dictation->redirectOwner, "edit") << "another owner's route stays";
    dictation->clearRedirect("edit");
    EXPECT_FALSE(dictation->redirectOwner);
    EXPECT_FALSE(dictation->redirect);
}

TEST_F(DictationTest, HistoryKeepsTheNewestTwenty) {
    m_front->app.reset(); // nothing to paste into; the history is kept anyway
    for (int i = 1; i <= 21; ++i)
        dictate(3 * kSecond, 0.5f, {"text " + std::to_string(i)});
    ASSERT_EQ(dictation->history().size(), 20);
    EXPECT_EQ(dictation->history().front(), "Text 21");
    EXPECT_EQ(dictation->history().back(), "Text 2");
}

TEST_F(DictationTest, TwoFinishesShareOneLoadAndTheEngineUnloadsWhenIdle) {
    recorder.next.assign(3 * kSecond, 0.1f);
    engines.heard = {"hello"};
    m_front->app.reset();
    dictation->start(false);
    recorder.level(0.5f);
    dictation->finish();
    dictation->start(false);
    recorder.level(0.5f);
    dictation->finish();
    ASSERT_TRUE(runUntil([&] { return outcomes.size() == 2; }));
    ASSERT_TRUE(runUntil([this] { return !pasteQueue.isBusy(); }));
    EXPECT_EQ(m_keys->sent, (std::vector<std::string>{"ctrl+v", "ctrl+v"}))
        << "both pasted, one after the other";
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "user text") << "the overlap never loses the clipboard";
    EXPECT_EQ(engines.loads, 1);
    EXPECT_EQ(engines.warmups, 1);
    EXPECT_EQ(engines.transcriptions, 2);
    EXPECT_EQ(engines.loadedFrom, m_model);

    // A recording running when the timer fires keeps the engine.
    m_clock->advance(Dictation::kUnloadSeconds - 1);
    dictation->start(false);
    m_clock->advance(2);
    EXPECT_TRUE(dictation->isLoaded());
    recorder.next.assign(100, 0.1f);
    dictation->finish(); // too short: the timer is not restarted
    m_clock->advance(Dictation::kUnloadSeconds);
    EXPECT_TRUE(dictation->isLoaded());

    dictate(3 * kSecond, 0.5f, {"again"});
    m_clock->advance(Dictation::kUnloadSeconds + 1);
    EXPECT_FALSE(dictation->isLoaded());
    EXPECT_TRUE(runUntil([&] { return engines.unloads == 1; }));
    dictate(3 * kSecond, 0.5f, {"later"});
    EXPECT_EQ(engines.loads, 2) << "a later dictation loads again";
}

TEST_F(DictationTest, FailuresShowInTheNotchAndInTheStatus) {
    settings->remove(Keys::dictationModelFolder);
    EXPECT_EQ(dictate(kSecond, 0.5f, {"x"}), Outcome::failed);
    EXPECT_EQ(dictation->status(), "Set up dictation in Settings first.");
    EXPECT_EQ(hudLabel(), "Dictation failed");

    engines.packaged = m_model;
    engines.failure = "The decoder broke.";
    EXPECT_EQ(dictate(kSecond, 0.5f, {"x"}), Outcome::failed);
    EXPECT_EQ(settings->value(Keys::dictationModelFolder), QString::fromStdString(m_model.string()))
        << "the packaged model is set up";
    EXPECT_EQ(dictation->status(), "The decoder broke.");
    EXPECT_TRUE(dictation->isLoaded()) << "the engine is kept";
    EXPECT_EQ(pet.back().kind(), MascotSignal::Kind::assistantBusy);
    EXPECT_FALSE(pet.back().flag());
}

TEST_F(DictationTest, ARecorderThatCannotStartEndsTheRecording) {
    recorder.startFailure = "Connection refused";
    dictation->start(false);
    ASSERT_TRUE(runUntil([&] { return !outcomes.empty(); }));
    EXPECT_EQ(outcomes.back(), Outcome::failed);
    EXPECT_FALSE(dictation->isRecording());
    EXPECT_EQ(dictation->status(), "Connection refused");
    EXPECT_EQ(hudLabel(), "Dictation failed");
}

TEST_F(DictationTest, BadSamplesReachTheEngineAsSilence) {
    recorder.next = {NAN, INFINITY, -INFINITY, 3.0f};
    recorder.next.resize(kSecond, 0.0f);
    engines.heard = {"ok then"};
    m_front->app.reset();
    dictation->start(false);
    dictation->finish();
    ASSERT_TRUE(runUntil([&] { return !outcomes.empty(); }));
    EXPECT_EQ(engines.lastSampleCount, kSecond);
    recorder.next.clear();
    dictation->start(false);
    dictation->finish();
    EXPECT_EQ(outcomes.back(), Outcome::tooShort) << "empty recording";
    recorder.next = {0.5f};
    dictation->start(false);
    dictation->finish();
    EXPECT_EQ(outcomes.back(), Outcome::tooShort) << "one sample";

    EXPECT_EQ(dictate(600 * kSecond, 1.0f, {"a long talk"}), Outcome::inserted) << "ten minutes";
    EXPECT_EQ(engines.lastSampleCount, 600 * kSecond);
}

TEST_F(DictationTest, DecodingOptionsFollowTheSettings) {
    engines.tokenizer = [](const std::string& text) {
        EXPECT_EQ(text, " Zephyr, kubectl.");
        return std::vector<int>{11, 12};
    };
    settings->set(Keys::dictationLanguage, "de");
    settings->set(Keys::dictationWords, ", ,  Zephyr , kubectl ");
    dictate(kSecond, 0.5f, {"hallo"});
    EXPECT_EQ(engines.lastOptions.language, "de");
    EXPECT_EQ(engines.lastOptions.promptTokens, (std::vector<int>{11, 12}));

    settings->remove(Keys::dictationLanguage);
    settings->set(Keys::dictationWords, " , ");
    dictate(kSecond, 0.5f, {"hello"});
    EXPECT_EQ(engines.lastOptions.language, std::nullopt);
    EXPECT_EQ(engines.lastOptions.promptTokens, std::nullopt);

    // An engine of English alone: a language stored earlier that Settings no longer offers leaves
    // the engine on its own instead of failing every dictation.
    engines.understood = {"en"};
    settings->set(Keys::dictationLanguage, "de");
    dictate(kSecond, 0.5f, {"hello"});
    EXPECT_EQ(engines.lastOptions.language, std::nullopt);
    settings->set(Keys::dictationLanguage, "en");
    dictate(kSecond, 0.5f, {"hello"});
    EXPECT_EQ(engines.lastOptions.language, "en");
}

TEST_F(DictationTest, PolishAsksTheServiceOnlyForSixWordsOrMore) {
    registerOrFail();
    settings->set(Keys::dictationStyle, "polish");
    m_front->app.reset();

    dictate(3 * kSecond, 0.5f, {"one two three four five"});
    EXPECT_TRUE(server.requests("/v1/cleanup").empty());
    EXPECT_EQ(dictation->history().front(), "One two three four five");

    server.script("/v1/cleanup",
                  FakeAIServer::Answer::events({delta("Polished: six words, here."), doneEvent()}));
    dictate(3 * kSecond, 0.5f, {"one two three four five six"});
    const nlohmann::json body = cleanupBody();
    EXPECT_EQ(body.value("text", "?"), std::string("One two three four five six"));
    EXPECT_EQ(body.value("style", "?"), std::string("polish"));
    EXPECT_EQ(body.value("app", "?"), std::string());
    EXPECT_EQ(body.value("bundleId", "?"), std::string());
    EXPECT_EQ(body.value("locale", "?"), AIClient::locale().toStdString());
    EXPECT_EQ(body.value("accent", "?"), AIClient::locale().toStdString());
    EXPECT_EQ(dictation->history().front(), "Polished: six words, here.");

    server.script("/v1/cleanup", FakeAIServer::Answer::events({delta("  \n "), doneEvent()}));
    dictate(3 * kSecond, 0.5f, {"a b c d e f g"});
    EXPECT_EQ(dictation->history().front(), "A b c d e f g") << "an empty answer gives the light text";

    FakeAIServer::Answer hanging;
    hanging.hang = true;
    server.script("/v1/cleanup", hanging);
    record(3 * kSecond, 0.5f, {"late late answer for this one please"});
    ASSERT_TRUE(runUntil([&] { return server.requests("/v1/cleanup").size() == 3; }));
    m_clock->advance(Dictation::kPolishSeconds);
    ASSERT_TRUE(runUntil([&] { return outcomes.size() == 4; }));
    EXPECT_EQ(dictation->history().front(), "Late answer for this one please")
        << "the time limit gives the light text";
    server.releaseHanging();
}
