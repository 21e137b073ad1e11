#pragma once

// The built program, for end-to-end tests whose Extra.cmake defines KIVRO_APP_BINARY: it runs under
// the test's private home on the session's display and is ended when the object goes.

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <csignal>

namespace kivro::test {

class RunningKivro {
public:
    // The app's own log, but for the wakeup trace: a line for every wakeup fills the pipe while the
    // test waits on the app in a call of its own (an accessibility walk), and both then wait forever.
    static constexpr const char* kStepLogRules = "com.nelu.kivro.*=true;com.nelu.kivro.wakeups.debug=false";

    // The test's own environment with the shell's step log on (`stepLog`) or as a user starts it.
    static QProcessEnvironment environment(bool stepLog = true) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("QT_LOGGING_RULES");
        if (stepLog)
            env.insert("QT_LOGGING_RULES", kStepLogRules);
        return env;
    }

    explicit RunningKivro(const QStringList& arguments = {"--no-onboarding"},
                          const QProcessEnvironment& env = environment(),
                          const QString& workingDirectory = {}) {
        m_process.setProcessEnvironment(env);
        if (!workingDirectory.isEmpty())
            m_process.setWorkingDirectory(workingDirectory);
        m_process.start(KIVRO_APP_BINARY, arguments);
    }
    ~RunningKivro() {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    RunningKivro(const RunningKivro&) = delete;
    RunningKivro& operator=(const RunningKivro&) = delete;

    // Waits until stderr holds `text`; false after `ms` or once the program has ended without it.
    bool waitFor(const QString& text, int ms = 60000) {
        QElapsedTimer timer;
        timer.start();
        while (!stderrText().contains(text)) {
            if (timer.elapsed() > ms || m_process.state() == QProcess::NotRunning)
                return stderrText().contains(text);
            m_process.waitForReadyRead(100);
        }
        return true;
    }
    QString stderrText() {
        m_stderr += m_process.readAllStandardError();
        return QString::fromUtf8(m_stderr);
    }
    QProcess& process() { return m_process; }
    qint64 pid() const { return m_process.processId(); }
    // Once the program has ended its id is 0, and a signal to 0 would reach this whole process group:
    // the test, ctest and the rig's servers.
    void signal(int number) {
        if (const qint64 pid = m_process.processId(); pid > 0)
            ::kill(static_cast<pid_t>(pid), number);
    }
    // SIGTERM, as a session ending does; true when the program then ends with status 0.
    bool stop() {
        signal(SIGTERM);
        return m_process.waitForFinished(60000) && m_process.exitStatus() == QProcess::NormalExit &&
               m_process.exitCode() == 0;
    }

private:
    QProcess m_process;
    QByteArray m_stderr;
};

} // namespace kivro::test
