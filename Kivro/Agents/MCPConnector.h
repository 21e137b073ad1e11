#pragma once

// moc cannot read the raw-string patterns of the configuration editor's header.
#ifndef Q_MOC_RUN
#include "Kivro/Agents/MCPLink.h"
#endif
#include "KivroCore/Support/Dates.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace kivro {

class Settings;

// "Memory for AI apps": which AI apps are installed and linked, automatic linking, and the MCP
// request count. The link work runs on one background worker, one job after another in the
// order asked, so a launch, a refresh and the switch never edit the same file side by side.
// Fields change on the main thread only.
class MCPConnector final : public QObject {
    Q_OBJECT
public:
    struct Row {
        MCPClient client;
        MCPLink::Status status;
        bool operator==(const Row&) const = default;
    };

    // What the connector does to the world; the real MCPLink by default, fakes in tests.
    struct Links {
        std::function<std::vector<MCPClient>()> installedClients;
        std::function<std::optional<std::string>(const MCPClient&)> currentCommand;
        std::function<MCPLink::Status(const MCPClient&)> connect;
        std::function<MCPLink::Status(const MCPClient&)> disconnect;
        std::function<bool()> shimExists;
        std::function<void()> installShim;
        std::function<std::size_t()> requestCount;
        std::function<std::optional<TimePoint>()> lastRequest;
        // The file the request count is read from, for views that follow it; none: not followed.
        std::filesystem::path requestLog;
        static Links real();
    };

    MCPConnector(Settings& settings, Links links, QObject* parent = nullptr);
    ~MCPConnector() override;

    void refresh();
    // Reads the request count and the last request's time again (on the worker).
    void refreshRequests();
    const std::filesystem::path& requestLog() const { return m_links.requestLog; }
    void setAutoConnect(bool on);
    void launch();

    const std::vector<Row>& rows() const { return m_rows; }
    bool busy() const { return m_busy; }
    bool loaded() const { return m_loaded; }
    bool autoConnect() const { return m_autoConnect; }
    // The settings its switch is kept in.
    Settings& settings() const { return m_settings; }
    std::size_t requestCount() const { return m_requestCount; }
    const std::optional<TimePoint>& lastRequest() const { return m_lastRequest; }
    const QSet<QString>& restartNeeded() const { return m_restartNeeded; }

    // Blocks until every job asked so far has finished and published (tests).
    void waitForIdle();

signals:
    void changed();
    // The request count or the last request's time changed, and nothing else.
    void requestsChanged();

private:
    void enqueue(std::function<void()> job);
    void publish(std::function<void()> update);
    std::vector<std::string> attemptedClients() const;
    void work();

    Settings& m_settings;
    Links m_links;
    std::vector<Row> m_rows;
    bool m_busy = false;
    bool m_loaded = false;
    bool m_autoConnect = false;
    std::size_t m_requestCount = 0;
    std::optional<TimePoint> m_lastRequest;
    QSet<QString> m_restartNeeded;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<std::function<void()>> m_jobs;
    bool m_running = false;
    bool m_stopping = false;
    std::thread m_worker;
};

} // namespace kivro
