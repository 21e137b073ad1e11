#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace kivro {

// Runs one outside program to its end, without a shell, in a process group of its own, so that a
// deadline ends it together with anything it started.
class ChildProcess final {
public:
    enum class End { exited, signalled, timedOut, notStarted };

    struct Result {
        End end = End::notStarted;
        // The exit status, or the signal that ended it.
        int code = 0;
        // The last few kilobytes the program wrote to its standard error, or why it did not start.
        std::string errorText;

        bool succeeded() const { return end == End::exited && code == 0; }
    };

    // `argv[0]` is an absolute path. Standard input and output are /dev/null. Blocks the calling
    // thread until the program ends or `deadline` has passed; at the deadline its whole process
    // group is killed.
    static Result run(const std::vector<std::string>& argv, std::chrono::milliseconds deadline);
};

} // namespace kivro
