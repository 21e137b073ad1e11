#include "Kivro/Platform/DesktopSession.h"
#include "Kivro/Platform/FrontApp.h"

#include "tests/wayland/Session/NativeWaylandApp.h"

#include "FakeAIServer.h"
#include "RegisteredInstall.h"
#include "RunningKivro.h"
#include "ShortcutsPortal.h"
#include "TestEnv.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

using namespace kivro;
using test::RunningKivro;

// No app may take keys for the whole of a Wayland session: without the desktop's shortcut service
// the key actions are still there as commands for the desktop's own shortcuts.
TEST(KeysInWayland, WithoutTheShortcutServiceTheActionsRunAsCommands) {
    ASSERT_EQ(DesktopSession::current(), SessionKind::wayland);
    RunningKivro kivro;
    ASSERT_TRUE(kivro.waitFor("launch:done")) << kivro.stderrText().toStdString();
    EXPECT_TRUE(kivro.waitFor("no shortcut portal in this Wayland session"))
        << kivro.stderrText().toStdString();

    RunningKivro command({"--action", "clipboard"});
    ASSERT_TRUE(command.process().waitForFinished(60000));
    EXPECT_EQ(command.process().exitCode(), 0) << command.stderrText().toStdString();
    EXPECT_TRUE(kivro.waitFor("action:clipboard")) << kivro.stderrText().toStdString();
    EXPECT_TRUE(kivro.stop()) << kivro.stderrText().toStdString();
}

// With the service (here its stand-in) Kivro offers every key action, and a shortcut the user
// confirmed runs its action from any app.
TEST(KeysInWayland, TheDesktopsShortcutsRunTheActions) {
    ASSERT_EQ(DesktopSession::current(), SessionKind::wayland);
    test::ShortcutsPortal portal;
    ASSERT_TRUE(portal.ready()) << portal.errors().toStdString();

    RunningKivro kivro;
    ASSERT_TRUE(kivro.waitFor("launch:done")) << kivro.stderrText().toStdString();
    const QString offered = portal.waitForOffered(4);
    for (const char* id :
         {"\"id\": \"clipboard\"", "\"id\": \"write\"", "\"id\": \"dictate\"", "\"id\": \"edit\""})
        EXPECT_TRUE(offered.contains(id)) << id << "\n" << offered.toStdString();

    for (const char* action : {"write", "clipboard"}) {
        EXPECT_TRUE(portal.control("Activate", {action}).toBool()) << action;
        EXPECT_TRUE(kivro.waitFor(QStringLiteral("action:") + action)) << kivro.stderrText().toStdString();
    }
    EXPECT_TRUE(kivro.stop()) << kivro.stderrText().toStdString();
}

// The whole path in a Wayland session: a shortcut the desktop runs starts a write, and the answer
// lands in a native Wayland app's field through the accessibility bus, with no key sent; a field that
// takes only typed text (a web page's) gets it pasted through the desktop's remote keyboard, after
// the user's one consent.
TEST(KeysInWayland, AShortcutWritesIntoANativeWaylandField) {
    ASSERT_EQ(DesktopSession::current(), SessionKind::wayland);
    test::FakeAIServer server;
    test::RegisteredInstall install;
    ASSERT_NO_FATAL_FAILURE(install.start(server, QStringLiteral("true")));
    test::ShortcutsPortal portal;
    ASSERT_TRUE(portal.ready()) << portal.errors().toStdString();
    RunningKivro kivro;
    ASSERT_TRUE(kivro.waitFor("launch:done")) << kivro.stderrText().toStdString();
    portal.waitForOffered(4);

    const struct {
        const char* name;
        QStringList options;
        int consents;
    } fields[] = {{"accessible", {}, 0}, {"typed only", {"--typed-only"}, 1}};
    for (std::size_t i = 0; i < std::size(fields); ++i) {
        SCOPED_TRACE(fields[i].name);
        const QString dump = QString::fromStdString((test::makeTempDir("fixture") / "fields.json").string());
        QProcess notes;
        notes.setProcessEnvironment(test::nativeWaylandEnvironment());
        notes.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        notes.start(KIVRO_A11Y_FIXTURE,
                    QStringList{"--focus", "field", "--fill", "field=/K   what is 2+2", "--dump", dump} +
                        fields[i].options);
        ASSERT_TRUE(notes.waitForStarted(30000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(dump); }, 60000));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                auto app = Platform::frontApp().current();
                return app && app->pid == notes.processId();
            },
            60000))
            << "the fixture reaches the accessibility bus and comes to the front";
        // The program follows the bus from its first write on, and a loaded program hears it late.
        if (i > 0) {
            ASSERT_TRUE(kivro.waitFor(QStringLiteral("active window of %1 ").arg(notes.processId())))
                << kivro.stderrText().toStdString();
        }
        const auto field = [&] {
            QFile file(dump);
            return file.open(QIODevice::ReadOnly)
                       ? QJsonDocument::fromJson(file.readAll()).object().value("field").toString()
                       : QString();
        };

        server.script("/v1/write",
                      test::FakeAIServer::Answer::events(
                          {"event: delta\ndata: {\"text\":\"4\"}\n\n", "event: done\ndata: {}\n\n"}));
        EXPECT_TRUE(portal.control("Activate", {"write"}).toBool());
        EXPECT_TRUE(QTest::qWaitFor([&] { return field() == "4"; }, 60000))
            << field().toStdString() << "\n"
            << kivro.stderrText().toStdString();
        const auto sent = server.bodies("/v1/write");
        ASSERT_EQ(sent.size(), i + 1);
        EXPECT_EQ(sent[i]["text"], "what is 2+2");
        EXPECT_EQ(portal.control("Consents").toInt(), fields[i].consents);
        EXPECT_EQ(portal.control("Keys").toString().isEmpty(), fields[i].consents == 0)
            << portal.control("Keys").toString().toStdString();
        notes.kill();
        notes.waitForFinished(5000);
    }
    EXPECT_TRUE(kivro.stop()) << kivro.stderrText().toStdString();
}
