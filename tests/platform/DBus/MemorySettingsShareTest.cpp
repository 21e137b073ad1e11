// "Show What Was Sent to the AI" in the Memory settings reveals the AI request log through a file
// manager on a bus of the test's own.
#include "Kivro/Base/AIClient.h"
#include "Kivro/Base/HUDModel.h"
#include "Kivro/Base/NotchStatus.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Memory/MemoryModel.h"
#include "Kivro/Memory/MemorySettingsSection.h"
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

TEST(MemorySettingsShare, ShowWhatWasSentRevealsTheRequestLog) {
    if (!test::haveDbusmock())
        GTEST_SKIP() << "python3-dbusmock is not installed";
    test::PrivateBus session("kivro-memory-log-session");
    ASSERT_FALSE(session.address().isEmpty());
    test::FileManagerMock fileManager(session);
    ASSERT_TRUE(fileManager.ready());
    QList<QUrl> folders;
    Platform::setShare(
        std::make_unique<FileManagerShare>(session.connection(), [&](const QUrl& f) { folders << f; }));

    Settings settings(test::testHome() / ".config/Kivro/settings.json");
    HUDModel hud;
    NotchStatus status;
    MemoryModel memory(settings, hud, status);
    MemorySettingsSection section(memory, settings, MemorySettingsSection::Clock{});
    section.show();
    EXPECT_FALSE(section.logButton()->isEnabled()) << "no log yet";
    section.hide();
    test::writeFile(AIClient::logURL(), "{}\n");
    section.show();
    ASSERT_TRUE(section.logButton()->isEnabled());
    section.logButton()->click();
    const QUrl url = QUrl::fromLocalFile(QString::fromStdString(AIClient::logURL().string()));
    QTest::qWaitFor([&] { return fileManager.calls().contains("ShowItems") || !folders.isEmpty(); }, 60000);
    EXPECT_TRUE(fileManager.calls().contains(QString("ShowItems [\"%1\"]").arg(url.toEncoded())))
        << fileManager.calls().toStdString();
    EXPECT_TRUE(folders.isEmpty());
}
