#pragma once

#include "KivroCore/Media/NowPlayingStream.h"

#include "TestEnv.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

namespace kivro::test {

inline bool waitUntil(const std::function<bool()>& done, int ms = 10000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// A program's standard output as text, after it ends.
inline QString output(const QString& program, const QStringList& arguments, int ms = 10000) {
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(ms)) {
        p.kill();
        p.waitForFinished();
    }
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// A 60-second sine tone tagged with a title and artist, made with sox.
inline std::filesystem::path makeTone(const std::string& title, const std::string& artist = "Synth") {
    const auto dir = makeTempDir("tones");
    const auto path = dir / (title + ".flac");
    QProcess sox;
    sox.start("sox", {"-n", "--comment", QString::fromStdString("TITLE=" + title), "--add-comment",
                      QString::fromStdString("ARTIST=" + artist), QString::fromStdString(path.string()),
                      "synth", "60", "sine", "440", "vol", "0.1"});
    EXPECT_TRUE(sox.waitForFinished(20000));
    EXPECT_EQ(sox.exitCode(), 0) << sox.readAllStandardError().toStdString();
    return path;
}

// One mpv playing a file with its MPRIS script and no sound device, ended with the object.
class Mpv {
public:
    explicit Mpv(const std::filesystem::path& file) {
        m_process.start("mpv",
                        {"--no-config", "--no-video", "--ao=null", "--no-terminal",
                         "--script=/usr/lib/mpv-mpris/mpris.so", QString::fromStdString(file.string())});
    }
    ~Mpv() {
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    qint64 pid() const { return m_process.processId(); }

private:
    QProcess m_process;
};

// The adapter's stream: every line it printed, decoded in order.
class AdapterStream {
public:
    AdapterStream() {
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] {
            m_buffer += m_process.readAllStandardOutput();
            qsizetype end;
            while ((end = m_buffer.indexOf('\n')) >= 0) {
                const QByteArray line = m_buffer.left(end);
                m_buffer.remove(0, end + 1);
                m_lines.push_back(line);
                m_stream.apply(std::string_view(line.constData(), static_cast<std::size_t>(line.size())));
                m_records.push_back(m_stream.current());
            }
        });
        m_process.start(KIVRO_NOWPLAYING_BINARY, {"stream", "--debounce=80"});
    }
    ~AdapterStream() {
        m_process.terminate();
        m_process.waitForFinished(5000);
    }
    const std::vector<QByteArray>& lines() const { return m_lines; }
    const std::vector<NowPlaying>& records() const { return m_records; }
    const NowPlaying& current() const { return m_stream.current(); }
    nlohmann::json fields() const { return m_stream.fields(); }
    QProcess& process() { return m_process; }

private:
    QProcess m_process;
    QByteArray m_buffer;
    std::vector<QByteArray> m_lines;
    std::vector<NowPlaying> m_records;
    NowPlayingStream m_stream;
};

inline int runAdapter(const QStringList& arguments, const QString& player = {}) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!player.isEmpty())
        env.insert("KIVRO_NOWPLAYING_PLAYER", player);
    p.setProcessEnvironment(env);
    p.start(KIVRO_NOWPLAYING_BINARY, arguments);
    p.waitForFinished(10000);
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

} // namespace kivro::test
