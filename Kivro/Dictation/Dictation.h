#pragma once

#include "Kivro/Base/DictationRoute.h"
#include "Kivro/Base/FieldIO.h"
#include "Kivro/Platform/Clock.h"
#include "Kivro/Platform/DelayedTask.h"
#include "Kivro/Platform/SpeechEngine.h"

#include "KivroCore/AI/DictationStyle.h"
#include "KivroCore/Mascot/MascotSignal.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QThreadPool;

namespace kivro {

class MicLevel;

class AIClient;
class AudioRecorder;
class HUDModel;
class Settings;

// Speech to text on this computer: while the special key is held (or hands-free after a double
// tap and hold) the microphone is recorded; at the end the speech engine transcribes it off the
// GUI thread, the transcript is cleaned up in the chosen style, polished by the AI service when
// asked, and put into the field that had the focus when the recording began, or handed to
// whoever claimed dictated text. GUI thread only.
class Dictation final : public QObject, public DictationRoute {
    Q_OBJECT
public:
    // How one recording's processing ended.
    enum class Outcome { tooShort, dropped, redirected, inserted, notPasted, failed };

    static constexpr double kShortestSeconds = 0.35;
    static constexpr double kShortSeconds = 2.5;
    static constexpr float kQuietPeak = 0.2f;
    static constexpr double kUnloadSeconds = 1800;
    static constexpr double kPolishSeconds = 6;
    static constexpr int kHistoryLimit = 20;

    // `ai` is reached only for the polish style, `pasteQueue` only when the text is pasted.
    Dictation(Settings& settings, HUDModel& hud, SpeechEngines& engines, AudioRecorder& audio,
              std::function<AIClient&()> ai, FieldIO::Queue pasteQueue, QObject* parent = nullptr);
    ~Dictation() override;

    bool isRecording() const { return m_isRecording; }
    // The recording is hands-free: releasing the key does not end it.
    bool locked() const { return m_locked; }
    // The description of the last failure; nothing clears it.
    const std::optional<QString>& status() const { return m_status; }
    // Dictated texts, newest first, at most kHistoryLimit.
    const QStringList& history() const { return m_history; }
    // The highest relative energy (0 to 1) the recorder reported during the recording.
    float peakEnergy() const { return m_peakEnergy.load(); }
    // Where the live level goes while recording; set before the first recording.
    void setMicLevel(MicLevel* level) { m_level = level; }
    bool isLoaded() const { return m_engine != nullptr; }
    DictationStyle style() const;

    // The folder of "dictationModelFolder" while something exists there.
    std::optional<std::filesystem::path> installedFolder() const;
    // Stores the packaged model's folder when the stored one is unset or gone.
    void setUpModel();
    // Whether a recording could be transcribed: a model is installed or packaged.
    bool hasModel() const;
    // What the speech engine makes of the language and custom-words settings (SpeechEngines).
    std::vector<std::string> languages() const;
    bool followsCustomWords() const;

    // The route of dictated text. An owner ("edit", "chat") sets both together with setRedirect()
    // and clears both with clearRedirect(), which does nothing unless `redirectOwner` still names
    // that owner, so one owner never removes another's route.
    Route redirect;
    std::optional<QString> redirectOwner;
    void setRedirect(const QString& owner, Route route) override;
    void clearRedirect(const QString& owner) override;

    // Starts a recording (the special key's hold); `locked` for hands-free.
    void start(bool locked);
    // Ends the recording and starts its processing; returns before the text is produced.
    void finish();

signals:
    void isRecordingChanged();
    void statusChanged();
    void historyChanged();
    void petSignal(const kivro::MascotSignal& signal);
    // The processing of one recording ended.
    void processed(kivro::Dictation::Outcome outcome);

private:
    struct Recording;
    using Loaded = std::function<void(std::shared_ptr<SpeechEngine> engine, std::optional<QString> error)>;

    void setRecording(bool recording);
    void setStatus(const QString& text);
    void onRecorderFailure(std::uint64_t generation, const QString& description);
    SpeechOptions decodingOptions(SpeechEngine& engine) const;
    void load(Loaded done);
    void transcribe(std::shared_ptr<Recording> recording);
    void transcribed(std::shared_ptr<Recording> recording, const std::vector<std::string>& texts,
                     double loadSeconds, double transcribeSeconds);
    void fail(const QString& description);
    void polish(const QString& text, const std::optional<FieldIO::Target>& target,
                std::function<void(QString)> done);
    void deliver(std::shared_ptr<Recording> recording, const QString& text);
    void finishProcessing(Outcome outcome);
    void scheduleUnload();
    void unload();
    void showHUD(const char* symbol, const QString& label, const QColor& tint, double seconds);

    Settings& m_settings;
    HUDModel& m_hud;
    SpeechEngines& m_engines;
    AudioRecorder& m_audio;
    MicLevel* m_level = nullptr;
    std::function<AIClient&()> m_ai;
    FieldIO::Queue m_pasteQueue;
    std::unique_ptr<QThreadPool> m_worker;

    bool m_isRecording = false;
    bool m_locked = false;
    std::optional<QString> m_status;
    QStringList m_history;
    std::shared_ptr<SpeechEngine> m_engine;
    std::vector<Loaded> m_loading;
    bool m_isLoading = false;
    DelayedTask m_unloadTimer;
    std::optional<FieldIO::Target> m_target;
    std::optional<std::uint64_t> m_activeWindow;
    double m_startedAt = 0;
    std::atomic<float> m_peakEnergy{0};
    std::uint64_t m_generation = 0;
};

} // namespace kivro
