#include "KivroCore/Support/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

extern char** environ;

namespace kivro {

namespace {

using Clock = std::chrono::steady_clock;

struct Fd {
    int fd = -1;
    ~Fd() { close(); }
    void close() {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
};

ChildProcess::Result finished(int status, std::string output) {
    ChildProcess::Result result;
    if (WIFEXITED(status)) {
        result.end = ChildProcess::End::exited;
        result.code = WEXITSTATUS(status);
    } else {
        result.end = ChildProcess::End::signalled;
        result.code = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    }
    result.output = std::move(output);
    return result;
}

// Whether the leader has ended. It is left unreaped, so its group id cannot be taken by an
// unrelated process before the group is signalled.
bool ended(pid_t pid) {
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == pid;
}

int reap(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

} // namespace

ChildProcess::Result ChildProcess::run(const std::vector<std::string>& argv,
                                       std::chrono::milliseconds deadline, const Options& options) {
    Result result;
    if (argv.empty() || argv.front().empty() || argv.front().front() != '/') {
        result.output = "the program is not an absolute path";
        return result;
    }
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        result.output = std::strerror(errno);
        return result;
    }
    Fd readEnd{pipeFds[0]}, writeEnd{pipeFds[1]};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (options.keepOutput)
        posix_spawn_file_actions_adddup2(&actions, writeEnd.fd, 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, writeEnd.fd, 2);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t noSignals, allSignals;
    sigemptyset(&noSignals);
    sigfillset(&allSignals);
    posix_spawnattr_setsigmask(&attributes, &noSignals);
    posix_spawnattr_setsigdefault(&attributes, &allSignals);
    // A session of its own is also a group of its own, and keeps a tool off the terminal Kivro may
    // have been started from, where it could wait for an answer nobody gives.
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    std::vector<std::string> envStore;
    std::vector<char*> envp;
    char** environment = environ;
    if (options.searchPath) {
        for (char** entry = environ; entry && *entry; ++entry)
            if (std::strncmp(*entry, "PATH=", 5) != 0)
                envStore.emplace_back(*entry);
        envStore.push_back("PATH=" + *options.searchPath);
        for (std::string& entry : envStore)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        environment = envp.data();
    }

    pid_t pid = -1;
    const int spawnError = posix_spawn(&pid, args[0], &actions, &attributes, args.data(), environment);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    writeEnd.close();
    if (spawnError != 0) {
        result.output = std::strerror(spawnError);
        return result;
    }

    std::string kept;
    // Takes what waits in the pipe, for at most `waitMs`; false once nothing more can come.
    const auto readSome = [&](int waitMs) {
        pollfd watch{readEnd.fd, POLLIN, 0};
        if (readEnd.fd < 0 || poll(&watch, 1, waitMs) <= 0)
            return false;
        char buffer[65536];
        const ssize_t n = read(readEnd.fd, buffer, sizeof buffer);
        if (n > 0) {
            // Past the cap the pipe is still drained, so the program never blocks on a full pipe.
            if (options.keepOutput) {
                kept.append(buffer, std::min(std::size_t(n),
                                             options.keptBytes - std::min(options.keptBytes, kept.size())));
            } else {
                kept.append(buffer, std::size_t(n));
                if (kept.size() > options.keptBytes)
                    kept.erase(0, kept.size() - options.keptBytes);
            }
            return true;
        }
        if (n == 0 || (errno != EINTR && errno != EAGAIN))
            readEnd.close();
        return readEnd.fd >= 0;
    };
    const auto until = Clock::now() + deadline;
    for (;;) {
        if (ended(pid) && (!options.keepOutput || readEnd.fd < 0)) {
            // What the program wrote just before it ended is still in the pipe; a grandchild
            // that holds it open and keeps writing does not hold us.
            for (int reads = 0; reads < 64 && readSome(0); ++reads) {
            }
            return finished(reap(pid), std::move(kept));
        }
        const auto now = Clock::now();
        if (now >= until)
            break;
        // Short polls: the leader's end is only seen by waitid, and the pipe may stay open in a
        // grandchild after the leader itself has gone.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count();
        if (readEnd.fd < 0)
            usleep(static_cast<useconds_t>(std::min<long long>(left, 50)) * 1000);
        else
            readSome(int(std::min<long long>(left, 50)));
    }
    if (options.grace.count() > 0) {
        kill(-pid, SIGTERM);
        const auto graceUntil = Clock::now() + options.grace;
        while (!ended(pid) && Clock::now() < graceUntil)
            usleep(10'000);
    }
    kill(-pid, SIGKILL);
    reap(pid);
    result.end = End::timedOut;
    result.output = std::move(kept);
    return result;
}

} // namespace kivro
