#include "Kivro/Agents/MCPConnector.h"

#include "Kivro/Base/SettingKeys.h"
#include "Kivro/Base/Settings.h"
#include "KivroCore/MCP/MCPRequestLog.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QPointer>

#include <algorithm>
#include <chrono>

namespace kivro {

namespace {

Q_LOGGING_CATEGORY(lcConnector, "com.nelu.kivro.mcp")

} // namespace

MCPConnector::Links MCPConnector::Links::real() {
    Links links;
    links.installedClients = [] { return MCPLink::installedClients(); };
    links.currentCommand = [](const MCPClient& client) { return MCPLink::currentCommand(client); };
    links.connect = [](const MCPClient& client) { return MCPLink::connect(client); };
    links.disconnect = [](const MCPClient& client) { return MCPLink::disconnect(client); };
    links.shimExists = [] {
        std::error_code ec;
        return std::filesystem::exists(MCPLink::shimURL(), ec);
    };
    links.installShim = [] { MCPLink::installShim(); };
    links.requestCount = [] { return MCPRequestLog::count(MCPLink::requestLogURL()); };
    links.lastRequest = [] { return MCPRequestLog::lastRequest(MCPLink::requestLogURL()); };
    links.requestLog = MCPLink::requestLogURL();
    return links;
}

MCPConnector::MCPConnector(Settings& settings, Links links, QObject* parent)
    : QObject(parent), m_settings(settings), m_links(std::move(links)),
      m_autoConnect(settings.value(Keys::mcpAutoConnect)) {
    m_worker = std::thread([this] { work(); });
}

MCPConnector::~MCPConnector() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_jobs.clear();
    }
    m_wake.notify_all();
    m_worker.join();
}

std::vector<std::string> MCPConnector::attemptedClients() const {
    std::vector<std::string> ids;
    if (std::optional<nlohmann::json> list = m_settings.value(Keys::mcpAttemptedClients))
        for (const nlohmann::json& item : *list)
            if (item.is_string())
                ids.push_back(item.get<std::string>());
    return ids;
}

void MCPConnector::enqueue(std::function<void()> job) {
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_all();
}

void MCPConnector::work() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            if (m_stopping)
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
            m_running = true;
        }
        job();
        {
            std::lock_guard lock(m_mutex);
            m_running = false;
        }
        m_idle.notify_all();
    }
}

void MCPConnector::publish(std::function<void()> update) {
    QPointer<MCPConnector> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, update = std::move(update)] {
            if (self)
                update();
        },
        Qt::QueuedConnection);
}

void MCPConnector::waitForIdle() {
    for (;;) {
        {
            std::lock_guard lock(m_mutex);
            if (m_jobs.empty() && !m_running)
                break;
        }
        // A launch job asks the main thread for the settings: keep serving it.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    QCoreApplication::sendPostedEvents(this);
}

void MCPConnector::refresh() {
    Links links = m_links;
    enqueue([this, links] {
        // The launcher's path is shown to be typed into any other app: it is there to run.
        try {
            links.installShim();
        } catch (const std::exception& e) {
            qCWarning(lcConnector).noquote() << "kivro-mcp not installed:" << e.what();
        }
        std::vector<Row> rows;
        for (const MCPClient& client : links.installedClients())
            rows.push_back({client, links.currentCommand(client) ? MCPLink::Status::connected()
                                                                 : MCPLink::Status::notConnected()});
        std::size_t count = links.requestCount();
        std::optional<TimePoint> last = links.lastRequest();
        publish([this, rows = std::move(rows), count, last] {
            m_rows = rows;
            m_requestCount = count;
            m_lastRequest = last;
            m_loaded = true;
            emit changed();
        });
    });
}

void MCPConnector::refreshRequests() {
    Links links = m_links;
    enqueue([this, links] {
        const std::size_t count = links.requestCount();
        const std::optional<TimePoint> last = links.lastRequest();
        publish([this, count, last] {
            if (count == m_requestCount && last == m_lastRequest)
                return;
            m_requestCount = count;
            m_lastRequest = last;
            emit requestsChanged();
        });
    });
}

void MCPConnector::setAutoConnect(bool on) {
    if (!m_settings.set(Keys::mcpAutoConnect, on)) {
        emit changed();
        return;
    }
    m_autoConnect = on;
    m_busy = true;
    emit changed();
    Links links = m_links;
    enqueue([this, links, on] {
        std::vector<Row> rows;
        QSet<QString> restart;
        std::vector<std::string> ids;
        for (const MCPClient& client : links.installedClients()) {
            const bool had = links.currentCommand(client).has_value();
            MCPLink::Status status = on ? links.connect(client) : links.disconnect(client);
            MCPLink::Status expected = had ? MCPLink::Status::connected() : MCPLink::Status::notConnected();
            if (status != expected && client.restartNeeded)
                restart.insert(QString::fromStdString(client.id));
            ids.push_back(client.id);
            rows.push_back({client, status});
        }
        nlohmann::json attempted = nlohmann::json::array();
        if (on)
            for (const std::string& id : ids)
                attempted.push_back(id);
        publish([this, rows = std::move(rows), restart, attempted] {
            m_settings.set(Keys::mcpAttemptedClients, attempted);
            m_rows = rows;
            m_restartNeeded.unite(restart);
            m_busy = false;
            emit changed();
        });
    });
}

void MCPConnector::launch() {
    const bool on = m_autoConnect;
    Links links = m_links;
    enqueue([this, links, on] {
        if (links.shimExists()) {
            try {
                links.installShim();
            } catch (const std::exception& e) {
                // The next connect reports it; a launch has no one to tell.
                qCWarning(lcConnector).noquote() << "kivro-mcp not refreshed:" << e.what();
            }
        }
        if (!on)
            return;
        // Read on the main thread, after every earlier job has published what it recorded.
        std::vector<std::string> attempted;
        QMetaObject::invokeMethod(
            this, [this, &attempted] { attempted = attemptedClients(); }, Qt::BlockingQueuedConnection);
        std::vector<MCPClient> fresh;
        for (const MCPClient& client : links.installedClients())
            if (std::find(attempted.begin(), attempted.end(), client.id) == attempted.end())
                fresh.push_back(client);
        if (fresh.empty())
            return;
        for (const MCPClient& client : fresh)
            links.connect(client);
        publish([this, fresh] {
            nlohmann::json list = nlohmann::json::array();
            for (const std::string& id : attemptedClients())
                list.push_back(id);
            for (const MCPClient& client : fresh)
                if (std::find(list.begin(), list.end(), client.id) == list.end())
                    list.push_back(client.id);
            m_settings.set(Keys::mcpAttemptedClients, list);
        });
    });
}

} // namespace kivro
