#pragma once

#include "Kivro/Platform/DelayedTask.h"
#include "KivroCore/Mascot/MascotSignal.h"
#include "KivroCore/Media/NowPlayingStream.h"

#include <QByteArray>
#include <QIcon>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <optional>

namespace kivro {

class LyricsModel;
class NotchStatus;
class Settings;

// The app's one source of what plays: runs the now-playing adapter `kivro-nowplaying stream` as a
// child process, decodes its lines into `nowPlaying`, keeps the cover, tells the lyrics and the
// pet about changes, restarts the adapter after 2, 4, 6, 8 and 10 s and then gives up, and sends
// the adapter's one-shot transport commands. GUI thread only.
class MediaController final : public QObject {
    Q_OBJECT
public:
    // Output without a line feed past this is dropped up to the next line feed.
    static constexpr qsizetype kMaxLine = 8 * 1024 * 1024;
    static constexpr int kDebounceMs = 80;

    MediaController(Settings& settings, LyricsModel& lyrics, NotchStatus& status, QObject* parent = nullptr);
    ~MediaController() override;

    const NowPlaying& nowPlaying() const { return m_nowPlaying; }
    // The cover decoded from the record's artwork bytes; null while there is none.
    const QImage& artwork() const { return m_artwork; }
    bool available() const { return m_available; }
    bool isRunning() const { return m_process != nullptr; }
    int restarts() const { return m_restarts; }
    // The playing application's name and icon from its desktop entry.
    std::optional<QString> appName() const;
    QIcon appIcon() const;

    void start();
    // Ends the adapter for good: no restart follows.
    void stop();
    // One adapter command ("send" "2"), started and not waited for.
    void run(const QStringList& arguments);
    void seek(double position);
    // Brings the playing application to the front.
    void openPlayer();

    // The "seek" argument: whole microseconds, cut toward zero, 0 for a negative position.
    static QString seekArgument(double position);

    // The adapter program; by default `kivro-nowplaying` beside the app's executable.
    QString program() const { return m_program; }
    void setProgram(const QString& path) { m_program = path; }
    static QString defaultProgram();

    // Takes a chunk of the adapter's output.
    void receive(const QByteArray& chunk);

signals:
    void nowPlayingChanged();
    void artworkChanged();
    void availableChanged();
    void petSignal(const kivro::MascotSignal& signal);

private:
    bool programExists() const;
    void setAvailable(bool available);
    void update(const NowPlaying& next);
    void terminated();
    struct AppEntry {
        QString id;
        std::optional<QString> name;
        QIcon icon;
    };
    const AppEntry* appEntry() const;

    Settings& m_settings;
    LyricsModel& m_lyrics;
    NotchStatus& m_status;
    QString m_program;
    NowPlaying m_nowPlaying;
    QImage m_artwork;
    bool m_available = true;
    QPointer<QProcess> m_process;
    NowPlayingStream m_stream;
    QByteArray m_buffer;
    bool m_discarding = false;
    int m_restarts = 0;
    std::optional<std::size_t> m_artworkHash;
    bool m_stopping = false;
    DelayedTask m_restartTask;
    mutable std::optional<AppEntry> m_appEntry;
};

} // namespace kivro
