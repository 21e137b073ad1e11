#include "KivroCore/Support/SerialExecutor.h"

#include <algorithm>

namespace kivro {

SerialExecutor::SerialExecutor() : m_thread([this] { run(); }) {}

SerialExecutor::~SerialExecutor() {
    {
        std::lock_guard guard(m_mutex);
        m_stopping = true;
        m_tasks.clear();
    }
    m_wake.notify_all();
    m_thread.join();
}

SerialExecutor::Ticket SerialExecutor::postAfter(double seconds, std::function<void()> task) {
    const auto due =
        std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                               std::chrono::duration<double>(std::max(0.0, seconds)));
    Ticket ticket;
    {
        std::lock_guard guard(m_mutex);
        ticket = m_next++;
        if (!m_stopping)
            m_tasks.emplace(Due{due, ticket}, std::move(task));
    }
    m_wake.notify_all();
    return ticket;
}

void SerialExecutor::cancel(Ticket ticket) {
    {
        std::lock_guard guard(m_mutex);
        std::erase_if(m_tasks, [ticket](const auto& entry) { return entry.first.second == ticket; });
    }
    m_wake.notify_all();
    m_idle.notify_all();
}

void SerialExecutor::waitIdle() {
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return m_stopping || (m_tasks.empty() && !m_running); });
}

void SerialExecutor::run() {
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        if (m_tasks.empty()) {
            m_idle.notify_all();
            m_wake.wait(lock);
            continue;
        }
        auto first = m_tasks.begin();
        if (first->first.first > std::chrono::steady_clock::now()) {
            m_wake.wait_until(lock, first->first.first);
            continue;
        }
        std::function<void()> task = std::move(first->second);
        m_tasks.erase(first);
        m_running = true;
        lock.unlock();
        task();
        lock.lock();
        m_running = false;
        if (m_tasks.empty())
            m_idle.notify_all();
    }
    m_idle.notify_all();
}

} // namespace kivro
