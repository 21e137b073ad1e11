#include "Kivro/Shell/SingleInstance.h"

#include "TestEnv.h"

#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace kivro;

namespace {
std::filesystem::path runtimeFolder() {
    return test::testHome().parent_path() / "runtime" / "kivro";
}

QByteArray exchange(const std::filesystem::path& socketPath, const QByteArray& bytes) {
    QLocalSocket client;
    client.connectToServer(QString::fromStdString(socketPath.string()));
    QSignalSpy connected(&client, &QLocalSocket::connected);
    if (client.state() != QLocalSocket::ConnectedState && !connected.wait(3000))
        return "not connected";
    client.write(bytes);
    client.flush();
    QSignalSpy closed(&client, &QLocalSocket::disconnected);
    QByteArray answer;
    while (client.state() == QLocalSocket::ConnectedState && !answer.contains('\n')) {
        QSignalSpy ready(&client, &QLocalSocket::readyRead);
        if (!ready.wait(3000) && closed.isEmpty())
            break;
        answer += client.readAll();
    }
    return answer + client.readAll();
}
} // namespace

TEST(SingleInstance, ASecondLaunchHandsItsSkinFilesToTheFirstAndEnds) {
    SingleInstance first(runtimeFolder());
    ASSERT_EQ(first.claim({}), SingleInstance::Outcome::Primary) << first.error().toStdString();
    QSignalSpy received(&first, &SingleInstance::filesReceived);

    const auto dir = test::makeTempDir("launch");
    test::writeFile(dir / "Moss.tukskin", "{}");
    QProcess second;
    second.setWorkingDirectory(QString::fromStdString(dir.string()));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    second.setProcessEnvironment(env);
    second.start(KIVRO_APP_BINARY, {"Moss.tukskin", "--no-onboarding", "notes.txt"});

    ASSERT_TRUE(received.wait(15000)) << second.readAllStandardError().toStdString();
    EXPECT_EQ(received.at(0).at(0).toStringList(),
              QStringList{QString::fromStdString((dir / "Moss.tukskin").string())});
    ASSERT_TRUE(second.waitForFinished(15000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
}

TEST(SingleInstance, ASocketLeftByADeadInstanceIsTakenOver) {
    std::filesystem::create_directories(runtimeFolder());
    SingleInstance probe(runtimeFolder());
    const std::string path = probe.socketPath().string();
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd); // bound, never listened, never removed: what a crash leaves behind

    SingleInstance instance(runtimeFolder());
    EXPECT_EQ(instance.claim({}), SingleInstance::Outcome::Primary) << instance.error().toStdString();
}

TEST(SingleInstance, BadMessagesAreRefusedAndRelativePathsDropped) {
    SingleInstance instance(runtimeFolder());
    ASSERT_EQ(instance.claim({}), SingleInstance::Outcome::Primary);
    QSignalSpy received(&instance, &SingleInstance::filesReceived);

    EXPECT_EQ(exchange(instance.socketPath(), "nonsense\n"), "error\n");
    EXPECT_EQ(exchange(instance.socketPath(), "{\"files\":\"/a.tukskin\"}\n"), "error\n");
    EXPECT_TRUE(received.isEmpty());

    EXPECT_EQ(exchange(instance.socketPath(), R"({"files":["x.tukskin","/home/a/b.tukskin",7]})"
                                              "\n"),
              "ok\n");
    ASSERT_EQ(received.count(), 1);
    EXPECT_EQ(received.at(0).at(0).toStringList(), QStringList{"/home/a/b.tukskin"});
}

TEST(SingleInstance, AnEndlessLineIsCutOff) {
    SingleInstance instance(runtimeFolder());
    ASSERT_EQ(instance.claim({}), SingleInstance::Outcome::Primary);
    QSignalSpy received(&instance, &SingleInstance::filesReceived);
    const QByteArray flood(SingleInstance::kMaxMessageBytes + 4096, 'x');
    EXPECT_EQ(exchange(instance.socketPath(), flood), "");
    EXPECT_TRUE(received.isEmpty());
}

TEST(SingleInstance, AFolderThatCannotBeMadeLeavesTheAppUnguarded) {
    const auto blocker = test::makeTempDir("blocked") / "file";
    test::writeFile(blocker, "not a folder");
    SingleInstance instance(blocker / "kivro");
    EXPECT_EQ(instance.claim({}), SingleInstance::Outcome::Unguarded);
    EXPECT_FALSE(instance.error().isEmpty());
}
