#include "Kivro/App/SingleInstance.h"

#include "TestEnv.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include <sys/resource.h>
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

TEST(SingleInstance, ASecondLaunchHandsItsKeyActionToTheFirstAndAnUnknownOneGoesNowhere) {
    SingleInstance first(runtimeFolder());
    ASSERT_EQ(first.claim({}), SingleInstance::Outcome::Primary) << first.error().toStdString();
    QSignalSpy actions(&first, &SingleInstance::actionReceived);
    QSignalSpy files(&first, &SingleInstance::filesReceived);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");

    QProcess unknown;
    unknown.setProcessEnvironment(env);
    unknown.start(KIVRO_APP_BINARY, {"--action", "dance"});
    ASSERT_TRUE(unknown.waitForFinished(15000));
    EXPECT_EQ(unknown.exitCode(), 2);
    EXPECT_TRUE(
        QString::fromUtf8(unknown.readAllStandardError())
            .startsWith(
                "Kivro: unknown action \"dance\"; the actions are: clipboard, write, dictate, edit\n"));

    QProcess second;
    second.setProcessEnvironment(env);
    second.start(KIVRO_APP_BINARY, {"--action", "clipboard"});
    ASSERT_TRUE(actions.wait(15000)) << second.readAllStandardError().toStdString();
    EXPECT_EQ(actions.at(0).at(0).toString(), "clipboard");
    ASSERT_TRUE(second.waitForFinished(15000));
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    EXPECT_EQ(actions.count(), 1);
    EXPECT_TRUE(files.isEmpty());

    // A launch of another build may name an action this one lacks: refused, nothing runs.
    EXPECT_EQ(exchange(first.socketPath(), R"({"files":[],"action":"dance"})"
                                           "\n"),
              "error\n");
    EXPECT_EQ(exchange(first.socketPath(), R"({"files":[],"action":7})"
                                           "\n"),
              "error\n");
    EXPECT_EQ(actions.count(), 1);
    EXPECT_TRUE(files.isEmpty());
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

namespace {
int connectRaw(const std::filesystem::path& socketPath) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof(address.sun_path) - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void spinEvents(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

int openDescriptors() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}
} // namespace

TEST(SingleInstance, RunningOutOfDescriptorsNeverEndsTheServer) {
    SingleInstance first(runtimeFolder());
    ASSERT_EQ(first.claim({}), SingleInstance::Outcome::Primary);
    QSignalSpy received(&first, &SingleInstance::filesReceived);

    // More connections than the lowered descriptor limit lets the server accept.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit lowered = saved;
    lowered.rlim_cur = static_cast<rlim_t>(openDescriptors() + 24);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    std::vector<int> clients;
    for (int i = 0; i < 64; ++i) {
        const int fd = connectRaw(first.socketPath());
        if (fd < 0)
            break;
        clients.push_back(fd);
    }
    spinEvents(300);
    for (int fd : clients)
        ::close(fd);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
    EXPECT_GE(clients.size(), 12u);

    // The next launch still finds the first instance and hands its files over.
    ASSERT_TRUE(std::filesystem::exists(first.socketPath()));
    EXPECT_EQ(exchange(first.socketPath(), R"({"files":["/home/a/Moss.tukskin"]})"
                                           "\n"),
              "ok\n");
    ASSERT_EQ(received.count(), 1);
    EXPECT_EQ(received.at(0).at(0).toStringList(), QStringList{"/home/a/Moss.tukskin"});
}

TEST(SingleInstance, IdleConnectionsBeyondTheCapCloseTheOldest) {
    SingleInstance instance(runtimeFolder());
    ASSERT_EQ(instance.claim({}), SingleInstance::Outcome::Primary);
    std::vector<int> idle;
    for (std::size_t i = 0; i < SingleInstance::kMaxConnections + 4; ++i) {
        idle.push_back(connectRaw(instance.socketPath()));
        ASSERT_GE(idle.back(), 0);
        spinEvents(10);
    }
    spinEvents(100);
    // The four oldest were closed by the server: reading them ends at once.
    for (std::size_t i = 0; i < idle.size(); ++i) {
        char byte;
        const ssize_t n = ::recv(idle[i], &byte, 1, MSG_DONTWAIT);
        if (i < 4)
            EXPECT_EQ(n, 0) << "connection " << i << " still open";
        else
            EXPECT_LT(n, 0) << "connection " << i << " was closed";
    }
    EXPECT_EQ(exchange(instance.socketPath(), R"({"files":[]})"
                                              "\n"),
              "ok\n");
    for (int fd : idle)
        ::close(fd);
}
