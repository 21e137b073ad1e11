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

#include <filesystem>

namespace kivro::test {

inline constexpr const char* kPython = "/usr/bin/python3";

// A dbus-daemon of the test's own, stopped with the test. It starts on demand only the machine's
// services named in `activatable` ("org.gnome.evolution.dataserver.Sources5"), never the rest of
// what the desktop installed: a test of a missing portal or keyring must not wake the real one.
class PrivateBus final {
public:
    // `serviceFiles`, a folder of the test's own service files, adds what they name.
    explicit PrivateBus(const QString& name, const QStringList& activatable = {},
                        const QString& serviceFiles = {})
        : m_name(name) {
        const std::filesystem::path folder = test::makeTempDir("bus");
        const std::filesystem::path services = folder / "services";
        std::filesystem::create_directories(services);
        if (!serviceFiles.isEmpty()) {
            for (const auto& file : std::filesystem::directory_iterator(serviceFiles.toStdString()))
                std::filesystem::copy_file(file.path(), services / file.path().filename());
        }
        for (const QString& service : activatable) {
            for (const char* dir : {"/usr/local/share/dbus-1/services", "/usr/share/dbus-1/services"}) {
                const QString name = service + ".service";
                if (QFile::copy(QString::fromUtf8(dir) + '/' + name,
                                QString::fromStdString((services / name.toStdString()).string())))
                    break;
            }
        }
        const std::filesystem::path config = folder / "bus.conf";
        QFile out(QString::fromStdString(config.string()));
        if (out.open(QIODevice::WriteOnly))
            out.write(QStringLiteral(
                          "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen>"
                          "<auth>EXTERNAL</auth><servicedir>%1</servicedir>"
                          "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                          "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy>"
                          "<limit name=\"service_start_timeout\">120000</limit></busconfig>\n")
                          .arg(QString::fromStdString(services.string()).toHtmlEscaped())
                          .toUtf8());
        out.close();
        m_daemon.start("dbus-daemon", {"--config-file=" + QString::fromStdString(config.string()), "--nofork",
                                       "--nopidfile", "--print-address=1"});
        // A loaded machine may take its time to start it; a bus that fails says so at once.
        if (m_daemon.waitForStarted(30000) && m_daemon.waitForReadyRead(30000))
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

// A python3-dbusmock process on `bus`, its method calls written to a log: either a template, or a
// bare object whose methods the test adds through org.freedesktop.DBus.Mock.
class Mock final {
public:
    struct BareObject {
        QString busName;
        QString path;
        QString interface;
    };

    Mock(const PrivateBus& bus, const QString& tmpl, const QString& busName, bool systemBus)
        : Mock(bus, QStringList{"--template", tmpl}, busName, systemBus) {}
    Mock(const PrivateBus& bus, const BareObject& object)
        : Mock(bus, QStringList{object.busName, object.path, object.interface}, object.busName, false) {}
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
    Mock(const PrivateBus& bus, const QStringList& what, const QString& busName, bool systemBus) {
        m_log = QString::fromStdString((test::makeTempDir("mock") / "calls.log").string());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(systemBus ? "DBUS_SYSTEM_BUS_ADDRESS" : "DBUS_SESSION_BUS_ADDRESS", bus.address());
        m_process.setProcessEnvironment(env);
        m_process.start(
            kPython, QStringList{"-m", "dbusmock", systemBus ? "--system" : "--session", "-l", m_log} + what);
        // Python starts slowly on a loaded machine: wait for the name, or for the mock to fail.
        QDBusConnection connection = bus.connection();
        m_ready = QTest::qWaitFor(
                      [&] {
                          return m_process.state() == QProcess::NotRunning ||
                                 connection.interface()->isServiceRegistered(busName).value();
                      },
                      60000) &&
                  connection.interface()->isServiceRegistered(busName).value();
    }

    QProcess m_process;
    QString m_log;
    bool m_ready = false;
};

// A file manager that answers ShowItems and logs each call.
class FileManagerMock final {
public:
    explicit FileManagerMock(const PrivateBus& bus)
        : m_mock(bus, {QStringLiteral("org.freedesktop.FileManager1"),
                       QStringLiteral("/org/freedesktop/FileManager1"),
                       QStringLiteral("org.freedesktop.FileManager1")}) {
        QDBusMessage add =
            QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                           "org.freedesktop.DBus.Mock", "AddMethod");
        add << QString("org.freedesktop.FileManager1") << QString("ShowItems") << QString("ass")
            << QString("") << QString("");
        m_ready = m_mock.ready() && bus.connection().call(add).type() == QDBusMessage::ReplyMessage;
    }
    bool ready() const { return m_ready; }
    QString calls() const { return m_mock.calls(); }

private:
    Mock m_mock;
    bool m_ready = false;
};

// Service files for a PrivateBus's folder: each name the bus may start runs a stand-in that notes
// its name in a log and ends without taking the name (the caller gets an error, as from a broken
// service).
class ActivatableStandIns final {
public:
    ActivatableStandIns() : m_folder(test::makeTempDir("services")), m_log(m_folder / "started.log") {}
    void add(const QString& name) {
        const auto script = m_folder / (name.toStdString() + ".sh");
        test::writeFile(script, "#!/bin/sh\necho '" + name.toStdString() + "' >> '" + m_log.string() + "'\n");
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        test::writeFile(m_folder / (name.toStdString() + ".service"),
                        "[D-BUS Service]\nName=" + name.toStdString() + "\nExec=" + script.string() + "\n");
    }
    QString folder() const { return QString::fromStdString(m_folder.string()); }
    QStringList started() const {
        QFile file(QString::fromStdString(m_log.string()));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList names = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
        names.removeDuplicates();
        return names;
    }

private:
    std::filesystem::path m_folder;
    std::filesystem::path m_log;
};

inline bool haveDbusmock() {
    return QProcess::execute(kPython, {"-c", "import dbusmock"}) == 0;
}

} // namespace kivro::test
