#pragma once

// Stand-ins for desktop D-Bus services: a dbus-daemon of the test's own and a python3-dbusmock
// template on it. For Qt test programs only.
#include "TestEnv.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFile>
#include <QProcess>
#include <QTest>

namespace kivro::test {

inline constexpr const char* kPython = "/usr/bin/python3";

// A dbus-daemon of the test's own, stopped with the test.
class PrivateBus final {
public:
    explicit PrivateBus(const QString& name) : m_name(name) {
        m_daemon.start("dbus-daemon", {"--session", "--nofork", "--nopidfile", "--print-address=1"});
        if (m_daemon.waitForStarted(5000) && m_daemon.waitForReadyRead(5000))
            m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    ~PrivateBus() {
        QDBusConnection::disconnectFromBus(m_name);
        m_daemon.kill();
        m_daemon.waitForFinished(3000);
    }
    const QString& address() const { return m_address; }
    QDBusConnection connection() const { return QDBusConnection::connectToBus(m_address, m_name); }

private:
    QString m_name;
    QProcess m_daemon;
    QString m_address;
};

// A dbusmock template serving `busName` on `bus`, with its method calls written to a log.
class Mock final {
public:
    Mock(const PrivateBus& bus, const QString& tmpl, const QString& busName, bool systemBus) {
        m_log = QString::fromStdString((test::makeTempDir("mock") / "calls.log").string());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(systemBus ? "DBUS_SYSTEM_BUS_ADDRESS" : "DBUS_SESSION_BUS_ADDRESS", bus.address());
        m_process.setProcessEnvironment(env);
        QStringList args{"-m", "dbusmock"};
        if (systemBus)
            args << "--system";
        args << "--template" << tmpl << "-l" << m_log;
        m_process.start(kPython, args);
        QDBusConnection connection = bus.connection();
        for (int i = 0; i < 100 && !connection.interface()->isServiceRegistered(busName); ++i)
            QTest::qWait(50);
        m_ready = connection.interface()->isServiceRegistered(busName);
    }
    ~Mock() {
        m_process.terminate();
        if (!m_process.waitForFinished(3000))
            m_process.kill();
    }
    bool ready() const { return m_ready; }
    QString calls() const {
        QFile file(m_log);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private:
    QProcess m_process;
    QString m_log;
    bool m_ready = false;
};

// A file manager that answers ShowItems and logs each call.
class FileManagerMock final {
public:
    explicit FileManagerMock(const PrivateBus& bus) {
        const QString kFileManager = QStringLiteral("org.freedesktop.FileManager1");
        const QString kPath = QStringLiteral("/org/freedesktop/FileManager1");
        m_log = QString::fromStdString((makeTempDir("file-manager") / "calls.log").string());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DBUS_SESSION_BUS_ADDRESS", bus.address());
        m_process.setProcessEnvironment(env);
        m_process.start(kPython,
                        {"-m", "dbusmock", "--session", "-l", m_log, kFileManager, kPath, kFileManager});
        QDBusConnection connection = bus.connection();
        for (int i = 0; i < 100 && !connection.interface()->isServiceRegistered(kFileManager); ++i)
            QTest::qWait(50);
        QDBusMessage add =
            QDBusMessage::createMethodCall(kFileManager, kPath, "org.freedesktop.DBus.Mock", "AddMethod");
        add << kFileManager << QString("ShowItems") << QString("ass") << QString("") << QString("");
        m_ready = connection.call(add).type() == QDBusMessage::ReplyMessage;
    }
    ~FileManagerMock() {
        m_process.terminate();
        if (!m_process.waitForFinished(3000))
            m_process.kill();
    }
    bool ready() const { return m_ready; }
    QString calls() const {
        QFile file(m_log);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private:
    QProcess m_process;
    QString m_log;
    bool m_ready = false;
};

inline bool haveDbusmock() {
    return QProcess::execute(kPython, {"-c", "import dbusmock"}) == 0;
}

} // namespace kivro::test
