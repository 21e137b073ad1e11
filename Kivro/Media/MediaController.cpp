#include "Kivro/Media/MediaController.h"

#include "Kivro/Base/DetachedRun.h"
#include "Kivro/Base/NotchStatus.h"
#include "Kivro/Base/SettingKeys.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Media/LyricsModel.h"
#include "Kivro/Platform/DesktopEntries.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>

#include <cmath>
#include <functional>

namespace kivro {

Q_LOGGING_CATEGORY(lcMedia, "com.nelu.kivro.media")

namespace {

// Tells the adapter who its parent is, so it can tell when it outlived the app.
QProcessEnvironment adapterEnvironment(const QString& player = {}) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KIVRO_PARENT_PID"), QString::number(QCoreApplication::applicationPid()));
    if (player.isEmpty())
        env.remove(QStringLiteral("KIVRO_NOWPLAYING_PLAYER"));
    else
        env.insert(QStringLiteral("KIVRO_NOWPLAYING_PLAYER"), player);
    return env;
}

} // namespace

MediaController::MediaController(Settings& settings, LyricsModel& lyrics, NotchStatus& status,
                                 QObject* parent)
    : QObject(parent), m_settings(settings), m_lyrics(lyrics), m_status(status), m_program(defaultProgram()) {
}

MediaController::~MediaController() {
    m_restartTask.cancel();
    // A stopped adapter may still be on its way out: each is waited for, never left running.
    for (QProcess* process : findChildren<QProcess*>(Qt::FindDirectChildrenOnly)) {
        process->disconnect(this);
        if (process->state() == QProcess::NotRunning)
            continue;
        process->terminate();
        if (!process->waitForFinished(1000)) {
            process->kill();
            process->waitForFinished(1000);
        }
    }
}

QString MediaController::defaultProgram() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("kivro-nowplaying"));
}

bool MediaController::programExists() const {
    const QFileInfo info(m_program);
    return !m_program.isEmpty() && info.isFile() && info.isExecutable();
}

void MediaController::setAvailable(bool available) {
    if (m_available == available)
        return;
    m_available = available;
    emit availableChanged();
}

void MediaController::start() {
    if (!m_settings.value(Keys::flagMediaRemote)) {
        setAvailable(false);
        return;
    }
    if (m_process) {
        if (!programExists())
            setAvailable(false);
        return;
    }
    if (!programExists()) {
        setAvailable(false);
        return;
    }
    m_stopping = false;
    m_restartTask.cancel();

    auto* process = new QProcess(this);
    process->setProgram(m_program);
    process->setArguments({QStringLiteral("stream"), QStringLiteral("--debounce=%1").arg(kDebounceMs)});
    process->setProcessEnvironment(adapterEnvironment());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->setStandardInputFile(QProcess::nullDevice());
    connect(process, &QProcess::readyReadStandardOutput, this, [this, process] {
        if (process == m_process)
            receive(process->readAllStandardOutput());
    });
    connect(process, &QProcess::finished, this, [this, process] {
        if (process == m_process)
            terminated();
        process->deleteLater();
    });
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart || process != m_process)
            return;
        // No restart follows a launch that failed.
        qCWarning(lcMedia) << "the now-playing adapter could not start";
        m_process.clear();
        process->deleteLater();
        setAvailable(false);
    });
    m_process = process;
    process->start(QIODevice::ReadOnly);
    setAvailable(true);
}

void MediaController::stop() {
    m_stopping = true;
    // A restart that waits would otherwise bring the adapter back.
    m_restartTask.cancel();
    if (QProcess* process = m_process) {
        m_process.clear();
        process->disconnect(this);
        connect(process, &QProcess::finished, process, &QObject::deleteLater);
        process->terminate();
    }
    m_buffer.clear();
    m_discarding = false;
}

void MediaController::receive(const QByteArray& chunk) {
    if (chunk.isEmpty())
        return;
    qsizetype from = 0;
    if (m_discarding) {
        const qsizetype end = chunk.indexOf('\n');
        if (end < 0)
            return;
        m_discarding = false;
        from = end + 1;
    }
    // Only the new bytes can hold a line feed the buffer did not already have.
    qsizetype scan = m_buffer.size();
    m_buffer.append(chunk.constData() + from, chunk.size() - from);
    qsizetype lineStart = 0;
    for (qsizetype end; (end = m_buffer.indexOf('\n', scan)) >= 0; scan = lineStart) {
        const qsizetype length = end - lineStart;
        if (length <= kMaxLine && m_stream.apply(std::string_view(m_buffer.constData() + lineStart,
                                                                  static_cast<std::size_t>(length))))
            update(m_stream.current());
        lineStart = end + 1;
    }
    m_buffer.remove(0, lineStart);
    if (m_buffer.size() > kMaxLine) {
        qCWarning(lcMedia) << "dropped an adapter line longer than" << kMaxLine << "bytes";
        m_buffer.clear();
        m_discarding = true;
    }
}

void MediaController::update(const NowPlaying& next) {
    const bool wasPlaying = m_nowPlaying.playing;
    m_nowPlaying = next;

    if (!next.artworkData) {
        if (m_artworkHash) {
            m_artworkHash.reset();
            m_artwork = QImage();
            emit artworkChanged();
        }
    } else {
        const std::size_t hash = std::hash<std::string>{}(*next.artworkData);
        if (m_artworkHash != hash) {
            m_artworkHash = hash;
            m_artwork = QImage::fromData(
                QByteArrayView(next.artworkData->data(), static_cast<qsizetype>(next.artworkData->size())));
            emit artworkChanged();
        }
    }
    m_status.setMusicPlaying(m_nowPlaying.playing);
    emit nowPlayingChanged();
    if (next.playing != wasPlaying)
        emit petSignal(MascotSignal::musicPlaying(next.playing));
    m_lyrics.trackChanged(next);
    m_restarts = 0;
}

void MediaController::terminated() {
    if (QProcess* process = m_process)
        receive(process->readAllStandardOutput());
    m_process.clear();
    m_buffer.clear();
    m_discarding = false;
    if (m_stopping)
        return;
    if (m_restarts > 4) {
        qCWarning(lcMedia) << "the now-playing adapter keeps ending; given up";
        setAvailable(false);
        return;
    }
    ++m_restarts;
    m_restartTask.start(2.0 * m_restarts, [this] { start(); });
}

void MediaController::run(const QStringList& arguments) {
    if (!programExists())
        return;
    const auto player = m_stream.fields().find("player");
    const bool named = player != m_stream.fields().end() && player->is_string();
    runDetached(this, m_program, arguments, std::nullopt,
                adapterEnvironment(named ? QString::fromStdString(player->get<std::string>()) : QString()));
}

QString MediaController::seekArgument(double position) {
    if (!(position > 0))
        return QStringLiteral("0");
    const double micro = std::trunc(position * 1'000'000.0);
    if (micro >= 9.0e18)
        return QString::number(9'000'000'000'000'000'000LL);
    return QString::number(static_cast<qlonglong>(micro));
}

void MediaController::seek(double position) {
    run({QStringLiteral("seek"), seekArgument(position)});
}

void MediaController::openPlayer() {
    if (m_nowPlaying.bundleIdentifier || m_nowPlaying.hasMedia())
        run({QStringLiteral("raise")});
}

const MediaController::AppEntry* MediaController::appEntry() const {
    if (!m_nowPlaying.bundleIdentifier)
        return nullptr;
    const QString id = QString::fromStdString(*m_nowPlaying.bundleIdentifier);
    if (m_appEntry && m_appEntry->id == id)
        return &*m_appEntry;
    AppEntry entry{id, std::nullopt, DesktopEntries::icon(*m_nowPlaying.bundleIdentifier)};
    if (QString name = DesktopEntries::name(*m_nowPlaying.bundleIdentifier); !name.isEmpty())
        entry.name = name.remove(QStringLiteral(".app"));
    m_appEntry = std::move(entry);
    return &*m_appEntry;
}

std::optional<QString> MediaController::appName() const {
    const AppEntry* entry = appEntry();
    if (!entry || !entry->name || entry->name->isEmpty())
        return std::nullopt;
    return entry->name;
}

QIcon MediaController::appIcon() const {
    const AppEntry* entry = appEntry();
    return entry ? entry->icon : QIcon();
}

} // namespace kivro
