#pragma once

// The stand-in for the desktop portal's shortcut, remote desktop and screenshot services
// (tests/tools/shortcuts-portal), for test programs whose Extra.cmake defines KIVRO_SHORTCUTS_PORTAL.
// Stopped with the object.
#include "DBusMock.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>

namespace kivro::test {

class ShortcutsPortal final {
public:
    // On `bus`, with the stand-in's own options (`--decline <ids>`, `--refuse`, `--silent-bind`,
    // `--bind-nothing`, `--refuse-remote`,
    // `--key <id>=<words>`, `--color <r,g,b>`, `--screenshot-response <n>`, `--without-screenshot`,
    // `--witness <bus name>`).
    ShortcutsPortal(const PrivateBus& bus, const QStringList& arguments = {})
        : ShortcutsPortal(bus.connection(), bus.address(), arguments) {}
    // On the session bus of the test's own environment.
    explicit ShortcutsPortal(const QStringList& arguments = {})
        : ShortcutsPortal(QDBusConnection::sessionBus(), QString(), arguments) {}
    ~ShortcutsPortal() {
        m_process.terminate();
        if (!m_process.waitForFinished(3000))
            m_process.kill();
    }
    ShortcutsPortal(const ShortcutsPortal&) = delete;
    ShortcutsPortal& operator=(const ShortcutsPortal&) = delete;

    bool ready() const { return m_ready; }
    QString errors() { return QString::fromUtf8(m_process.readAllStandardError()); }
    // "Activate" presses a confirmed shortcut; "Offered" lists what was last offered, a JSON line each;
    // "Starts" and "Consents" count remote desktop starts and the user's consents among them, "Keys"
    // lists the keys typed ("0x76 1" a line), "CloseSessions" ends every session as the desktop would;
    // "Rebind" gives a shortcut another key as the user would in the desktop's settings, "Pictures"
    // lists the screenshots written, "ScreenshotOptions" the options each screenshot was asked with,
    // "Witnessed" what the --witness test answered as each screenshot or colour was asked, a JSON
    // string a line.
    QVariant control(const QString& method, const QVariantList& arguments = {}) const {
        QDBusMessage message = QDBusMessage::createMethodCall("org.freedesktop.portal.Desktop",
                                                              "/org/freedesktop/portal/desktop",
                                                              "org.kivro.test.ShortcutsPortal", method);
        message.setArguments(arguments);
        return m_bus.call(message).arguments().value(0);
    }
    // What was offered once `lines` shortcuts were, waiting up to a minute for them.
    QString waitForOffered(int lines) const {
        QString offered;
        QTest::qWaitFor(
            [&] {
                offered = control("Offered").toString();
                return offered.count('\n') + 1 >= lines;
            },
            60000);
        return offered;
    }

private:
    ShortcutsPortal(const QDBusConnection& bus, const QString& address, const QStringList& arguments)
        : m_bus(bus) {
        if (!address.isEmpty()) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("DBUS_SESSION_BUS_ADDRESS", address);
            m_process.setProcessEnvironment(env);
        }
        m_process.start(kPython, QStringList{KIVRO_SHORTCUTS_PORTAL} + arguments);
        // Python starts slowly on a loaded machine; a stand-in that fails ends the wait at once.
        m_ready = m_process.waitForReadyRead(60000) && m_process.readLine().trimmed() == "ready";
    }

    QDBusConnection m_bus;
    QProcess m_process;
    bool m_ready = false;
};

} // namespace kivro::test
