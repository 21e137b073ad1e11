#include "KivroCore/Support/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace kivro {

namespace {

constexpr std::size_t kKeptErrorBytes = 4096;

struct Fd {
    int fd = -1;
    ~Fd() { close(); }
    void close() {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
};

ChildProcess::Result finished(int status, std::string errorText) {
    ChildProcess::Result result;
    if (WIFEXITED(status)) {
        result.end = ChildProcess::End::exited;
        result.code = WEXITSTATUS(status);
    } else {
        result.end = ChildProcess::End::signalled;
        result.code = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    }
    result.errorText = std::move(errorText);
    return result;
}

} // namespace

ChildProcess::Result ChildProcess::run(const std::vector<std::string>& argv,
                                       std::chrono::milliseconds deadline) {
    Result result;
    if (argv.empty() || argv.front().empty() || argv.front().front() != '/') {
        result.errorText = "the program is not an absolute path";
        return result;
    }
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        result.errorText = std::strerror(errno);
        return result;
    }
    Fd readEnd{pipeFds[0]}, writeEnd{pipeFds[1]};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, writeEnd.fd, 2);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t noSignals, allSignals;
    sigemptyset(&noSignals);
    sigfillset(&allSignals);
    posix_spawnattr_setsigmask(&attributes, &noSignals);
    posix_spawnattr_setsigdefault(&attributes, &allSignals);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    pid_t pid = -1;
    const int spawnError = posix_spawn(&pid, args[0], &actions, &attributes, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    writeEnd.close();
    if (spawnError != 0) {
        result.errorText = std::strerror(spawnError);
        return result;
    }

    std::string errorText;
    // Takes what waits in the pipe, for at most `waitMs`; false once nothing more can come.
    const auto readSome = [&](int waitMs) {
        pollfd watch{readEnd.fd, POLLIN, 0};
        if (readEnd.fd < 0 || poll(&watch, 1, waitMs) <= 0)
            return false;
        char buffer[4096];
        const ssize_t n = read(readEnd.fd, buffer, sizeof buffer);
        if (n > 0) {
            errorText.append(buffer, std::size_t(n));
            if (errorText.size() > kKeptErrorBytes)
                errorText.erase(0, errorText.size() - kKeptErrorBytes);
            return true;
        }
        if (n == 0 || (errno != EINTR && errno != EAGAIN))
            readEnd.close();
        return readEnd.fd >= 0;
    };
    const auto until = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            // What the program wrote just before it ended is still in the pipe; a grandchild
            // that holds it open and keeps writing does not hold us.
            for (int reads = 0; reads < 64 && readSome(0); ++reads) {
            }
            return finished(status, std::move(errorText));
        }
        if (done < 0 && errno != EINTR) {
            result.errorText = std::strerror(errno);
            return result;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= until) {
            kill(-pid, SIGKILL);
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            result.end = End::timedOut;
            result.errorText = std::move(errorText);
            return result;
        }
        // Short polls: the child's end is only seen by waitpid, and the stderr pipe may stay open
        // in a grandchild after the child itself has gone.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count();
        if (readEnd.fd < 0)
            usleep(50'000);
        else
            readSome(int(std::min<long long>(left, 50)));
    }
}

} // namespace kivro
