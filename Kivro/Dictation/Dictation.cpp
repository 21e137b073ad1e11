#include "Kivro/Dictation/Dictation.h"

#include "Kivro/Base/AIClient.h"
#include "Kivro/Base/HUDModel.h"
#include "Kivro/Base/MicLevel.h"
#include "Kivro/Base/PasteQueue.h"
#include "Kivro/Base/SettingKeys.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Kit/Palette.h"
#include "Kivro/Platform/AudioRecorder.h"
#include "Kivro/Platform/FrontApp.h"

#include "KivroCore/AI/DictationCleanup.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <random>

namespace kivro {

Q_LOGGING_CATEGORY(lcDictation, "com.nelu.kivro.dictation")

namespace {

const QString kNoModel = QStringLiteral("Set up dictation in Settings first.");

// Pieces of the text between space characters, as the notch counts dictated words.
qsizetype wordCount(const QString& text) {
    return text.split(QLatin1Char(' '), Qt::SkipEmptyParts).size();
}

// The engine gets finite samples from -1 to 1 whatever the recorder gave.
void sanitize(std::vector<float>& samples) {
    for (float& s : samples)
        s = std::isfinite(s) ? std::clamp(s, -1.0f, 1.0f) : 0.0f;
}

std::vector<float> quietNoise() {
    std::vector<float> noise(SpeechEngine::kSampleRate);
    std::mt19937 random(std::random_device{}());
    std::uniform_real_distribution<float> spread(-0.02f, 0.02f);
    for (float& s : noise)
        s = spread(random);
    return noise;
}

std::optional<std::uint64_t> activeWindow() {
    if (auto app = Platform::frontApp().current())
        return app->window;
    return std::nullopt;
}

} // namespace

// One ended recording on its way to text.
struct Dictation::Recording {
    std::vector<float> samples;
    double seconds = 0;
    bool quiet = false;
    std::optional<FieldIO::Target> target;
    // The window that was active when the recording began; text without a captured field goes
    // only there.
    std::optional<std::uint64_t> window;
    double loadStarted = 0;
};

Dictation::Dictation(Settings& settings, HUDModel& hud, SpeechEngines& engines, AudioRecorder& audio,
                     std::function<AIClient&()> ai, FieldIO::Queue pasteQueue, QObject* parent)
    : QObject(parent), m_settings(settings), m_hud(hud), m_engines(engines), m_audio(audio),
      m_ai(std::move(ai)), m_pasteQueue(std::move(pasteQueue)), m_worker(std::make_unique<QThreadPool>()) {
    // One worker: the engine decodes one recording at a time, in the order they ended.
    m_worker->setMaxThreadCount(1);
    m_worker->setExpiryTimeout(-1);
    m_startedAt = Platform::clock().now();
}

Dictation::~Dictation() {
    if (m_isRecording)
        m_audio.stop();
    m_worker->waitForDone();
}

void Dictation::showHUD(const char* symbol, const QString& label, const QColor& tint, double seconds) {
    m_hud.show({QString::fromLatin1(symbol), std::nullopt, label, tint}, seconds);
}

DictationStyle Dictation::style() const {
    return dictationStyleFromString(m_settings.value(Keys::dictationStyle).toStdString())
        .value_or(DictationStyle::light);
}

std::optional<std::filesystem::path> Dictation::installedFolder() const {
    const QString folder = m_settings.value(Keys::dictationModelFolder);
    std::error_code error;
    if (folder.isEmpty() || !std::filesystem::exists(folder.toStdString(), error))
        return std::nullopt;
    return std::filesystem::path(folder.toStdString());
}

void Dictation::setUpModel() {
    if (installedFolder())
        return;
    if (auto packaged = m_engines.packagedModel())
        m_settings.set(Keys::dictationModelFolder, QString::fromStdString(packaged->string()));
}

bool Dictation::hasModel() const {
    return installedFolder() || m_engines.packagedModel();
}

void Dictation::setRedirect(const QString& owner, Route route) {
    redirectOwner = owner;
    redirect = std::move(route);
}

void Dictation::clearRedirect(const QString& owner) {
    if (redirectOwner != owner)
        return;
    redirectOwner.reset();
    redirect = nullptr;
}

void Dictation::setRecording(bool recording) {
    if (m_isRecording == recording)
        return;
    m_isRecording = recording;
    emit isRecordingChanged();
}

void Dictation::setStatus(const QString& text) {
    if (m_status == text)
        return;
    m_status = text;
    emit statusChanged();
}

void Dictation::start(bool locked) {
    if (m_isRecording)
        return;
    const std::uint64_t generation = ++m_generation;
    m_peakEnergy = 0;
    m_locked = locked;
    m_startedAt = Platform::clock().now();
    // The microphone opens first: the field capture below may take up to a second, and the first
    // words are said meanwhile.
    QPointer<Dictation> self(this);
    m_audio.start(
        [this](float level) {
            if (m_level)
                m_level->set(level);
            float peak = m_peakEnergy.load();
            while (level > peak && !m_peakEnergy.compare_exchange_weak(peak, level)) {
            }
        },
        [self, generation](const std::string& description) {
            QMetaObject::invokeMethod(
                self.data(),
                [self, generation, text = QString::fromStdString(description)] {
                    if (self)
                        self->onRecorderFailure(generation, text);
                },
                Qt::QueuedConnection);
        });
    setRecording(true);
    emit petSignal(MascotSignal::dictating(true));
    m_activeWindow = activeWindow();
    m_target = FieldIO::capture();
}

void Dictation::onRecorderFailure(std::uint64_t generation, const QString& description) {
    if (!m_isRecording || generation != m_generation)
        return;
    setRecording(false);
    m_locked = false;
    m_target.reset();
    m_audio.stop();
    if (m_level)
        m_level->set(0);
    emit petSignal(MascotSignal::dictating(false));
    qCCritical(lcDictation, "failed: %s", qUtf8Printable(description));
    showHUD("exclamationmark.triangle.fill", QStringLiteral("Dictation failed"), Palette::gold(), 3);
    setStatus(description);
    emit processed(Outcome::failed);
}

void Dictation::finish() {
    if (!m_isRecording)
        return;
    setRecording(false);
    m_locked = false;
    m_audio.stop();
    if (m_level)
        m_level->set(0);
    emit petSignal(MascotSignal::dictating(false));

    auto recording = std::make_shared<Recording>();
    recording->samples = m_audio.samples();
    sanitize(recording->samples);
    const auto count = static_cast<qint64>(recording->samples.size());
    recording->seconds = double(count) / SpeechEngine::kSampleRate;
    recording->quiet = peakEnergy() < kQuietPeak;
    recording->target = std::exchange(m_target, std::nullopt);
    recording->window = m_activeWindow;
    qCInfo(lcDictation, "released: %lld samples (%.2fs), peak level %.2f", count, recording->seconds,
           double(peakEnergy()));

    // 0.35 s is 5 600 samples; counted in samples so that no rounding decides.
    if (count * 20 < 7 * SpeechEngine::kSampleRate) {
        showHUD("mic.fill", QStringLiteral("Hold to talk"), Palette::accent(), 1.2);
        emit processed(Outcome::tooShort);
        return;
    }
    emit petSignal(MascotSignal::assistantBusy(true));
    showHUD("waveform", QStringLiteral("Transcribing"), Palette::accent(), 30);
    transcribe(std::move(recording));
}

void Dictation::load(Loaded done) {
    if (m_engine) {
        done(m_engine, std::nullopt);
        return;
    }
    m_loading.push_back(std::move(done));
    if (m_isLoading)
        return;
    m_isLoading = true;

    auto finishLoad = [this](std::shared_ptr<SpeechEngine> engine, std::optional<QString> error) {
        m_isLoading = false;
        if (engine)
            m_engine = engine;
        for (Loaded& waiter : std::exchange(m_loading, {}))
            waiter(engine, error);
    };
    setUpModel();
    const auto folder = installedFolder();
    if (!folder) {
        finishLoad(nullptr, kNoModel);
        return;
    }
    QPointer<Dictation> self(this);
    const double started = Platform::clock().now();
    m_worker->start([self, finishLoad, folder = *folder, started, &engines = m_engines] {
        std::shared_ptr<SpeechEngine> engine;
        std::optional<QString> error;
        try {
            engine = engines.load(folder);
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
        if (engine) {
            // The first decode pays for caches the model fills; the user's first dictation should not.
            try {
                (void)engine->transcribe(quietNoise(), {});
            } catch (const std::exception& e) {
                qCInfo(lcDictation).noquote() << "model warm-up failed:" << e.what();
            }
        }
        QMetaObject::invokeMethod(
            self.data(),
            [self, finishLoad, engine, error, started] {
                if (!self)
                    return;
                if (engine)
                    qCInfo(lcDictation, "model warmed in %.2fs", Platform::clock().now() - started);
                finishLoad(engine, error);
            },
            Qt::QueuedConnection);
    });
}

std::vector<std::string> Dictation::languages() const {
    return m_engines.languages();
}

bool Dictation::followsCustomWords() const {
    return m_engines.followsCustomWords();
}

SpeechOptions Dictation::decodingOptions(SpeechEngine& engine) const {
    SpeechOptions options;
    const std::string language = m_settings.value(Keys::dictationLanguage).toStdString();
    // A language the engine does not offer is one Settings no longer shows: its own is used.
    const std::vector<std::string> offered = languages();
    if (language != "auto" &&
        (offered.empty() || std::find(offered.begin(), offered.end(), language) != offered.end()))
        options.language = language;
    std::vector<std::string> words;
    for (const QString& word :
         m_settings.value(Keys::dictationWords).split(QLatin1Char(','), Qt::SkipEmptyParts))
        words.push_back(word.toStdString());
    if (auto prompt = DictationCleanup::vocabularyPrompt(words))
        options.promptTokens = engine.encode(" " + *prompt);
    return options;
}

void Dictation::transcribe(std::shared_ptr<Recording> recording) {
    recording->loadStarted = Platform::clock().now();
    load([this, recording](std::shared_ptr<SpeechEngine> engine, std::optional<QString> error) {
        if (!engine) {
            fail(error.value_or(kNoModel));
            return;
        }
        const double loadSeconds = Platform::clock().now() - recording->loadStarted;
        const SpeechOptions options = decodingOptions(*engine);
        QPointer<Dictation> self(this);
        m_worker->start([self, engine, recording, options, loadSeconds] {
            std::vector<std::string> texts;
            std::optional<QString> failure;
            const auto started = std::chrono::steady_clock::now();
            try {
                texts = engine->transcribe(recording->samples, options);
            } catch (const std::exception& e) {
                failure = QString::fromUtf8(e.what());
            }
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            QMetaObject::invokeMethod(
                self.data(),
                [self, recording, texts = std::move(texts), failure, loadSeconds, seconds] {
                    if (!self)
                        return;
                    if (failure)
                        self->fail(*failure);
                    else
                        self->transcribed(recording, texts, loadSeconds, seconds);
                },
                Qt::QueuedConnection);
        });
    });
}

void Dictation::transcribed(std::shared_ptr<Recording> recording, const std::vector<std::string>& texts,
                            double loadSeconds, double transcribeSeconds) {
    std::string joined;
    for (const std::string& piece : texts) {
        if (!joined.empty())
            joined += ' ';
        joined += piece;
    }
    const std::string text = DictationCleanup::verbatim(joined);
    qCInfo(lcDictation, "model ready in %.2fs, transcribed in %.2fs: %lld characters", loadSeconds,
           transcribeSeconds, qint64(QString::fromStdString(text).size()));

    if (text.empty() || (DictationCleanup::isLikelyHallucination(text) &&
                         (recording->seconds < kShortSeconds || recording->quiet))) {
        qCInfo(lcDictation, "dropped: empty or silence hallucination");
        showHUD("ear", QStringLiteral("Didn't catch that"), Palette::gold(), 2);
        finishProcessing(Outcome::dropped);
        return;
    }
    if (redirect) {
        m_hud.hideNow();
        const Route route = redirect; // the route may clear itself
        route(QString::fromStdString(DictationCleanup::light(text)));
        finishProcessing(Outcome::redirected);
        return;
    }
    switch (style()) {
    case DictationStyle::verbatim:
        deliver(recording, QString::fromStdString(text));
        break;
    case DictationStyle::light:
        deliver(recording, QString::fromStdString(DictationCleanup::light(text)));
        break;
    case DictationStyle::polish: {
        QPointer<Dictation> self(this);
        polish(QString::fromStdString(DictationCleanup::light(text)), recording->target,
               [self, recording](QString polished) {
                   if (self)
                       self->deliver(recording, polished);
               });
        break;
    }
    }
}

void Dictation::polish(const QString& text, const std::optional<FieldIO::Target>& target,
                       std::function<void(QString)> done) {
    if (!m_ai().installID() || wordCount(text) < 6) {
        done(text);
        return;
    }
    const nlohmann::json body = {
        {"text", text.toStdString()},
        {"style", "polish"},
        {"app", target ? target->snapshot.appName : std::string()},
        {"bundleId", target ? target->snapshot.bundleID : std::string()},
        {"locale", AIClient::locale().toStdString()},
        {"accent", AIClient::locale().toStdString()},
    };
    // The request and the time limit race; whichever ends first settles, the other is dropped.
    struct Race {
        bool settled = false;
        QPointer<QObject> request;
        std::unique_ptr<ClockTimer> limit;
    };
    auto race = std::make_shared<Race>();
    race->request = new QObject(this);
    auto settle = [race, text, done](std::optional<QString> answer) {
        if (race->settled)
            return;
        race->settled = true;
        race->limit.reset();
        if (race->request)
            race->request->deleteLater(); // ends a request still running
        const QString trimmed = answer ? answer->trimmed() : QString();
        done(trimmed.isEmpty() ? text : trimmed);
    };
    race->limit = Platform::clock().schedule(kPolishSeconds, false, [settle] { settle(std::nullopt); });
    m_ai().complete(QStringLiteral("/v1/cleanup"), body, race->request.data(),
                    [settle](std::expected<QString, AIError> answer) {
                        settle(answer ? std::optional<QString>(*answer) : std::nullopt);
                    });
}

void Dictation::deliver(std::shared_ptr<Recording> recording, const QString& text) {
    m_history.prepend(text);
    while (m_history.size() > kHistoryLimit)
        m_history.removeLast();
    emit historyChanged();

    QPointer<Dictation> self(this);
    // Without a captured field the text goes to whatever has the focus, at its cursor.
    const auto how = recording->target ? FieldIO::handPaste(recording->target->app, false,
                                                            !recording->target->snapshot.selection.empty())
                                       : FieldIO::handPaste(Platform::frontApp().current(), false, false);
    auto done = [self, text, how](FieldIO::Outcome outcome) {
        if (!self)
            return;
        if (!FieldIO::reached(outcome)) {
            FieldIO::showNotPasted(self->m_hud, outcome, how);
            self->finishProcessing(Outcome::notPasted);
            return;
        }
        const qsizetype words = wordCount(text);
        qCInfo(lcDictation, "inserted: %lld words", qint64(words));
        self->showHUD("checkmark.circle.fill", QStringLiteral("%1 words").arg(words), Palette::accent(), 1.5);
        self->finishProcessing(Outcome::inserted);
    };
    if (recording->target) {
        FieldIO::insert(m_pasteQueue, text.toStdString(), *recording->target,
                        FieldIO::Placement::selectionOrCaret, done);
        return;
    }
    // Without a captured field the text goes to whatever has the focus, but only while the window
    // the user spoke into is still the active one: never into a window that came up meanwhile.
    if (activeWindow() != recording->window) {
        done(FieldIO::Outcome::notPasted);
        return;
    }
    FieldIO::paste(m_pasteQueue, text.toStdString(), false, done);
}

void Dictation::fail(const QString& description) {
    qCCritical(lcDictation, "failed: %s", qUtf8Printable(description));
    showHUD("exclamationmark.triangle.fill", QStringLiteral("Dictation failed"), Palette::gold(), 3);
    setStatus(description);
    finishProcessing(Outcome::failed);
}

void Dictation::finishProcessing(Outcome outcome) {
    emit petSignal(MascotSignal::assistantBusy(false));
    scheduleUnload();
    emit processed(outcome);
}

void Dictation::scheduleUnload() {
    m_unloadTimer.start(kUnloadSeconds, [this] {
        if (!m_isRecording && m_engine)
            unload();
    });
}

void Dictation::unload() {
    // The model's memory is given back on the worker, after any decode still holding it.
    m_worker->start([engine = std::exchange(m_engine, nullptr)]() mutable { engine.reset(); });
}

} // namespace kivro
