#pragma once

// The GTK 4 fixture window (tests/tools/gtk4-fields) as another app, for tests whose Extra.cmake
// defines KIVRO_GTK4_FIELDS: started with a title, a label and the field's text, ended when the
// object goes.

#include "TestEnv.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace kivro::test {

class Gtk4Fields {
public:
    // `more`: further options of the window's (tests/tools/gtk4-fields/main.c).
    Gtk4Fields(const QString& title, const QString& label, const QString& fill = {},
               const QStringList& more = {}) {
        m_dump = QString::fromStdString((makeTempDir("gtk4-fields") / "field.json").string());
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(KIVRO_GTK4_FIELDS,
                        QStringList{"--title", title, "--label", label, "--fill", fill, "--dump", m_dump} +
                            more);
        m_process.waitForStarted(30000);
    }
    ~Gtk4Fields() { stop(); }
    Gtk4Fields(const Gtk4Fields&) = delete;
    Gtk4Fields& operator=(const Gtk4Fields&) = delete;

    qint64 pid() const { return m_process.processId(); }
    // The field's text as the window last wrote it.
    QString field() const {
        QFile file(m_dump);
        return file.open(QIODevice::ReadOnly)
                   ? QJsonDocument::fromJson(file.readAll()).object().value("field").toString()
                   : QString();
    }
    void stop() {
        m_process.kill();
        m_process.waitForFinished(5000);
    }

private:
    QProcess m_process;
    QString m_dump;
};

} // namespace kivro::test
