// "Show What Was Sent to the AI" in the Memory settings reveals the AI request log through a file
// manager on a bus of the test's own.
#include "Kivro/AI/AIClient.h"
#include "Kivro/MemoryViews/MemorySettingsSection.h"
#include "Kivro/Platform/Share.h"
#include "Kivro/Platform/linux/FileManagerShare.h"

#include "DBusMock.h"
#include "TestEnv.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace kivro;

namespace {

const QString kFileManager = QStringLiteral("org.freedesktop.FileManager1");
const QString kPath = QStringLiteral("/org/freedesktop/FileManager1");

// A file manager that answers ShowItems and logs each call.
class FileManagerMock final {
public:
    explicit FileManagerMock(const test::PrivateBus& bus) {
        m_log = QString::fromStdString((test::makeTempDir("file-manager") / "calls.log").string());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DBUS_SESSION_BUS_ADDRESS", bus.address());
        m_process.setProcessEnvironment(env);
        m_process.start(test::kPython,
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

} // namespace

TEST(MemorySettingsShare, ShowWhatWasSentRevealsTheRequestLog) {
    if (!test::haveDbusmock())
        GTEST_SKIP() << "python3-dbusmock is not installed";
    test::PrivateBus session("kivro-memory-log-session");
    ASSERT_FALSE(session.address().isEmpty());
    FileManagerMock fileManager(session);
    ASSERT_TRUE(fileManager.ready());
    QList<QUrl> folders;
    Platform::setShare(
        std::make_unique<FileManagerShare>(session.connection(), [&](const QUrl& f) { folders << f; }));

    MemorySettingsSection section;
    section.show();
    EXPECT_FALSE(section.logButton()->isEnabled()) << "no log yet";
    section.hide();
    test::writeFile(AIClient::logURL(), "{}\n");
    section.show();
    ASSERT_TRUE(section.logButton()->isEnabled());
    section.logButton()->click();
    const QUrl url = QUrl::fromLocalFile(QString::fromStdString(AIClient::logURL().string()));
    for (int i = 0; i < 100 && !fileManager.calls().contains("ShowItems"); ++i)
        QTest::qWait(50);
    EXPECT_TRUE(fileManager.calls().contains(QString("ShowItems [\"%1\"]").arg(url.toEncoded())))
        << fileManager.calls().toStdString();
    EXPECT_TRUE(folders.isEmpty());
}
