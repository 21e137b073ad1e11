#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace kivro {

// One worker thread that runs tasks one after another, now or after a delay. Tasks run in the
// order they fall due (ties in the order they were posted). Destroying the executor drops every
// task that has not started and waits for the running one.
class SerialExecutor final {
public:
    using Ticket = std::uint64_t;

    SerialExecutor();
    ~SerialExecutor();
    SerialExecutor(const SerialExecutor&) = delete;
    SerialExecutor& operator=(const SerialExecutor&) = delete;

    Ticket post(std::function<void()> task) { return postAfter(0, std::move(task)); }
    Ticket postAfter(double seconds, std::function<void()> task);
    // A task that has not started never runs; a running or finished one is left alone.
    void cancel(Ticket ticket);
    // Blocks until no task is waiting or running, delayed ones included. Not from a task.
    void waitIdle();

private:
    using Due = std::pair<std::chrono::steady_clock::time_point, Ticket>;
    void run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::map<Due, std::function<void()>> m_tasks;
    Ticket m_next = 1;
    bool m_running = false;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace kivro
