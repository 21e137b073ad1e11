#include "Kivro/Dictation/Dictation.h"

#include "Kivro/AI/AIClient.h"
#include "Kivro/Platform/AudioRecorder.h"
#include "Kivro/Platform/SpeechEngine.h"
#include "Kivro/Settings/Settings.h"

#include <QThreadPool>

namespace kivro {

struct Dictation::Recording {};

Dictation& Dictation::shared() {
    static Dictation* instance =
        new Dictation(Settings::shared(), Platform::speechEngines(), Platform::audioRecorder());
    return *instance;
}

Dictation::Dictation(Settings& settings, SpeechEngines& engines, AudioRecorder& audio, AIClient* ai,
                     QObject* parent)
    : QObject(parent), m_settings(settings), m_engines(engines), m_audio(audio), m_ai(ai),
      m_clock(Platform::clock()), m_worker(std::make_unique<QThreadPool>()) {
    m_worker->setMaxThreadCount(1);
    m_startedAt = m_clock.now();
}

Dictation::~Dictation() {
    m_worker->waitForDone();
}

DictationStyle Dictation::style() const {
    return dictationStyleFromString(m_settings.stringValue(QStringLiteral("dictationStyle")).toStdString())
        .value_or(DictationStyle::light);
}

std::optional<std::filesystem::path> Dictation::installedFolder() const {
    const QString folder = m_settings.stringValue(QStringLiteral("dictationModelFolder"));
    std::error_code error;
    if (folder.isEmpty() || !std::filesystem::exists(folder.toStdString(), error))
        return std::nullopt;
    return std::filesystem::path(folder.toStdString());
}

void Dictation::setUpModel() {
    if (installedFolder())
        return;
    if (auto packaged = m_engines.packagedModel())
        m_settings.setString(QStringLiteral("dictationModelFolder"),
                             QString::fromStdString(packaged->string()));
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

void Dictation::start(bool locked) {
    m_locked = locked;
    m_startedAt = m_clock.now();
    m_peakEnergy = 0;
    setRecording(true);
}

void Dictation::finish() {
    setRecording(false);
    m_locked = false;
}

} // namespace kivro
