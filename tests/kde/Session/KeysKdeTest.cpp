// Kivro's keys on KDE's desktop, with KDE's real portal on the bus: its shortcut service binds them,
// its settings list them under Kivro, and a press runs the action.
#include "Kivro/Platform/DesktopSession.h"

#include "RunningKivro.h"
#include "TestEnv.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QTest>
#include <gtest/gtest.h>

using namespace kivro;
using test::RunningKivro;

namespace {
QDBusMessage kglobalaccel(const QString& path, const QString& interface, const QString& method,
                          const QVariantList& arguments = {}) {
    QDBusMessage message = QDBusMessage::createMethodCall("org.kde.kglobalaccel", path, interface, method);
    message.setArguments(arguments);
    return QDBusConnection::sessionBus().call(message, QDBus::Block, 60000);
}

bool kivroListed() {
    const QDBusMessage reply = kglobalaccel("/kglobalaccel", "org.kde.KGlobalAccel", "allComponents");
    return qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().value(0))
        .contains(QDBusObjectPath("/component/kivro"));
}
} // namespace

TEST(KeysOnKde, TheDesktopListsKivrosShortcutsWithTheirKeysAndAPressRunsTheAction) {
    ASSERT_EQ(DesktopSession::current(), SessionKind::wayland);
    RunningKivro kivro;
    ASSERT_TRUE(kivro.waitFor("launch:done")) << kivro.stderrText().toStdString();
    ASSERT_TRUE(QTest::qWaitFor(kivroListed, 60000)) << kivro.stderrText().toStdString();
    const QDBusMessage key = kglobalaccel("/kglobalaccel", "org.kde.KGlobalAccel", "shortcut",
                                          {QStringList{"kivro", "clipboard", "Kivro", ""}});
    EXPECT_EQ(qdbus_cast<QList<int>>(key.arguments().value(0)),
              QList<int>{int(Qt::ShiftModifier | Qt::MetaModifier | Qt::Key_Space)});
    EXPECT_FALSE(kivro.stderrText().contains("not available")) << kivro.stderrText().toStdString();

    ASSERT_EQ(
        kglobalaccel("/component/kivro", "org.kde.kglobalaccel.Component", "invokeShortcut", {"clipboard"})
            .type(),
        QDBusMessage::ReplyMessage);
    EXPECT_TRUE(kivro.waitFor("action:clipboard")) << kivro.stderrText().toStdString();
    EXPECT_TRUE(kivro.stop()) << kivro.stderrText().toStdString();
}
