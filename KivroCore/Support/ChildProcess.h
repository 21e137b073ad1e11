#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace kivro {

// Runs one outside program to its end, without a shell, in a session and process group of its own,
// so that a deadline ends it together with anything it started. Kivro runs and waits for outside
// programs through here; only a Settings check that reads a system tool's standard output alone
// uses QProcess.
class ChildProcess final {
public:
    enum class End { exited, signalled, timedOut, notStarted };

    struct Options {
        // The PATH the program sees; the caller's own when nothing.
        std::optional<std::string> searchPath;
        // Whether what the program prints is its answer: standard output joins standard error in
        // `output`, whose first `keptBytes` are kept, and the run lasts until the output ends, so
        // that leftovers still holding it are ended at the deadline with the group. Otherwise
        // standard output is /dev/null, the last `keptBytes` of standard error are kept, and the run
        // ends with the program itself.
        bool keepOutput = false;
        std::size_t keptBytes = 4096;
        // At the deadline the group is sent TERM and, after `grace`, KILL; KILL at once without it.
        std::chrono::milliseconds grace{0};
    };

    struct Result {
        End end = End::notStarted;
        // The exit status, or the signal that ended it.
        int code = 0;
        // What `Options::keepOutput` says is kept, or why the program did not start.
        std::string output;

        bool succeeded() const { return end == End::exited && code == 0; }
    };

    // `argv[0]` is an absolute path. Standard input is /dev/null. Blocks the calling thread until
    // the program ends or `deadline` has passed.
    static Result run(const std::vector<std::string>& argv, std::chrono::milliseconds deadline,
                      const Options& options);
    static Result run(const std::vector<std::string>& argv, std::chrono::milliseconds deadline) {
        return run(argv, deadline, Options{});
    }
};

} // namespace kivro
