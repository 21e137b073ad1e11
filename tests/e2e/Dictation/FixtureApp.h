#pragma once

// The fixture app in front with its text field focused, its fields dumped to a file on change.

#include "Kivro/Platform/FrontApp.h"

#include "TestEnv.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include "AccessibleTree.h"

namespace kivro::test {

class FixtureApp {
public:
    FixtureApp() {
        m_dump = QString::fromStdString((makeTempDir("fixture") / "fields.json").string());
        m_process.setProgram(KIVRO_A11Y_FIXTURE);
        m_process.setArguments({"--focus", "field", "--dump", m_dump});
        m_process.start();
        m_process.waitForStarted(5000);
    }
    ~FixtureApp() {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    FixtureApp(const FixtureApp&) = delete;
    FixtureApp& operator=(const FixtureApp&) = delete;

    // In front, and its focused field is on the accessibility bus, where the app finds it.
    bool inFront() {
        auto app = Platform::frontApp().current();
        return app && app->pid == m_process.processId() && QFile::exists(m_dump) &&
               accessible::focusShows(m_process.processId(), 0);
    }
    QString field() const {
        QFile file(m_dump);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object().value("field").toString();
    }

private:
    QProcess m_process;
    QString m_dump;
};

} // namespace kivro::test
