#include "Kivro/Memory/TodoCenter.h"

#include "Kivro/Base/AIClient.h"
#include "Kivro/Base/HUDModel.h"
#include "Kivro/Base/SettingKeys.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Kit/Palette.h"
#include "Kivro/Memory/MemoryModel.h"

#include "KivroCore/Memory/Knowledge/EntityInboxItem.h"
#include "KivroCore/Memory/Knowledge/TodoRules.h"

#include <QLoggingCategory>

#include <algorithm>
#include <set>

namespace kivro {

Q_LOGGING_CATEGORY(lcTodos, "com.nelu.kivro.todos")

namespace {

using Status = MemoryTodo::Status;

constexpr Status kOpenStatuses[] = {Status::suggested, Status::confirmed};
constexpr Status kMaybeStatuses[] = {Status::maybe};
constexpr Status kAutoDoneStatuses[] = {Status::autoDone};
constexpr Status kTickStatuses[] = {Status::snoozed, Status::suggested, Status::maybe, Status::confirmed};
constexpr Status kKnownStatuses[] = {Status::suggested, Status::maybe, Status::confirmed, Status::snoozed,
                                     Status::dismissed, Status::done,  Status::autoDone};
constexpr int kExistingLimit = 500;
constexpr int kLookupLimit = 5000;

std::vector<MemoryTodo> readTodos(MemoryStore& store, std::span<const Status> statuses, int limit) {
    try {
        return store.knowledge().todos(statuses, limit);
    } catch (const std::exception&) {
        return {};
    }
}

// A write nobody is waiting on (the timer's, an extraction's): a failure only goes to the log.
template <typename Write> void writeInBackground(const char* what, Write write) {
    try {
        write();
    } catch (const std::exception& error) {
        qCWarning(lcTodos).noquote() << what << error.what();
    }
}

std::set<std::string> stringSet(const std::optional<nlohmann::json>& list) {
    std::set<std::string> out;
    if (list && list->is_array())
        for (const nlohmann::json& item : *list)
            if (item.is_string())
                out.insert(item.get<std::string>());
    return out;
}

} // namespace

// One extraction run between its request and the reply: the store it started with (kept even if
// Memory is switched off meanwhile), its start time, the chunks sent and where the fetch ended.
struct TodoCenter::Run {
    std::shared_ptr<MemoryStore> store;
    TimePoint started;
    TodoExtraction::RefTable refs;
    ChunkCursor fetchedUpTo;
    std::size_t sent = 0;
};

TodoCenter::TodoCenter(Settings& settings, AIClient& ai, Environment environment, QObject* parent)
    : QObject(parent), m_settings(settings), m_ai(ai), m_environment(std::move(environment)) {
    m_resolveWatermark = ChunkCursor{now(), std::nullopt};
    m_timer.setInterval(kTickSeconds * 1000);
    m_timer.setTimerType(Qt::VeryCoarseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
}

TimePoint TodoCenter::now() const {
    return m_environment.now ? m_environment.now() : dates::now();
}

Calendar TodoCenter::calendar() const {
    return m_environment.calendar ? m_environment.calendar() : Calendar::current();
}

std::shared_ptr<MemoryStore> TodoCenter::store() const {
    return m_environment.store ? m_environment.store() : nullptr;
}

std::optional<MemoryTodo> TodoCenter::todo(std::int64_t id) const {
    auto current = store();
    if (!current)
        return std::nullopt;
    for (MemoryTodo& todo : readTodos(*current, MemoryTodo::allStatuses, kLookupLimit))
        if (todo.id == id)
            return std::move(todo);
    return std::nullopt;
}

void TodoCenter::setList(std::vector<MemoryTodo>& list, std::vector<MemoryTodo> value,
                         void (TodoCenter::*changed)()) {
    if (list == value)
        return;
    list = std::move(value);
    emit(this->*changed)();
}

void TodoCenter::setExtracting(bool on) {
    if (m_extracting == on)
        return;
    m_extracting = on;
    emit extractingChanged();
}

void TodoCenter::start() {
    reload();
    if (!m_timer.isActive())
        m_timer.start();
}

void TodoCenter::reload() {
    auto current = store();
    if (!current) {
        setList(m_open, {}, &TodoCenter::openChanged);
        setList(m_maybe, {}, &TodoCenter::maybeChanged);
        setList(m_autoDone, {}, &TodoCenter::autoDoneChanged);
        return;
    }
    setList(m_open, TodoRules::sorted(readTodos(*current, kOpenStatuses, kOpenLimit), calendar()),
            &TodoCenter::openChanged);
    setList(m_maybe, readTodos(*current, kMaybeStatuses, kMaybeLimit), &TodoCenter::maybeChanged);
    setList(m_autoDone, readTodos(*current, kAutoDoneStatuses, kAutoDoneLimit), &TodoCenter::autoDoneChanged);
}

void TodoCenter::tick() {
    auto current = store();
    if (!current)
        return;
    const TimePoint at = now();
    const Calendar zone = calendar();
    for (MemoryTodo todo : readTodos(*current, kTickStatuses, kOpenLimit)) {
        if (todo.status == Status::snoozed) {
            if (!todo.snoozedUntil || at < *todo.snoozedUntil)
                continue;
            todo.status = todo.previousStatus.value_or(Status::suggested);
            todo.snoozedUntil.reset();
        } else if (TodoRules::isStale(todo, at, zone)) {
            todo.previousStatus = todo.status;
            todo.status = Status::stale;
        } else {
            continue;
        }
        writeInBackground("to-do not aged or woken:", [&] { current->knowledge().updateTodo(todo); });
    }
    reload();
    const bool capturing = m_environment.isCapturing && m_environment.isCapturing();
    if (capturing && m_ai.installID() &&
        TodoExtraction::mayStart(at, m_settings.value(Keys::extractLastRun), extractionsToday()))
        QMetaObject::invokeMethod(
            this, [this] { extract(); }, Qt::QueuedConnection);
}

std::optional<std::string> TodoCenter::neverSuggest(const std::string& appName) {
    std::set<std::string> never = stringSet(m_settings.value(Keys::todoNeverApps));
    never.insert(appName);
    m_settings.set(Keys::todoNeverApps, nlohmann::json(std::vector(never.begin(), never.end())));
    auto current = store();
    std::vector<MemoryTodo> shown = m_open;
    shown.insert(shown.end(), m_maybe.begin(), m_maybe.end());
    std::optional<std::string> failure;
    for (MemoryTodo todo : shown) {
        if (todo.sourceApp != appName || todo.status == Status::confirmed)
            continue;
        todo.status = Status::dismissed;
        todo.dismissReason = "app";
        if (current) {
            try {
                current->knowledge().updateTodo(todo);
            } catch (const std::exception& error) {
                failure = failure.value_or(error.what());
            }
        }
    }
    reload();
    return failure;
}

std::string TodoCenter::dayKey() const {
    return TodoExtraction::dayKey(now(), calendar());
}

std::int64_t TodoCenter::extractionsToday() const {
    return TodoExtraction::runsToday(m_settings.value(Keys::extractCounts), dayKey());
}

void TodoCenter::countExtraction() {
    m_settings.set(Keys::extractCounts,
                   TodoExtraction::countedRun(m_settings.value(Keys::extractCounts), dayKey()));
}

void TodoCenter::extract() {
    if (m_extracting)
        return;
    auto current = store();
    if (!current)
        return;
    if (!m_ai.installID()) {
        emit extractFailed(QString::fromStdString(AIError::notRegistered().description()));
        return;
    }
    setExtracting(true);
    auto run = std::make_shared<Run>();
    run->store = current;
    run->started = now();
    const ChunkCursor watermark =
        current->cursor(kWatermarkKey)
            .value_or(ChunkCursor{
                run->started - std::chrono::duration<double>(TodoExtraction::kFirstLookBack), std::nullopt});
    std::vector<MemoryHit> fetched;
    try {
        fetched = current->recall().chunks(watermark, TodoExtraction::kFetchLimit);
    } catch (const std::exception& error) {
        qCWarning(lcTodos).noquote() << "captured text unreadable:" << error.what();
        setExtracting(false);
        emit extractFailed(QString::fromUtf8(error.what()));
        return;
    }
    if (fetched.empty()) {
        setExtracting(false);
        return;
    }
    run->fetchedUpTo = ChunkCursor{fetched.back().ts, fetched.back().chunkID};
    const std::vector<MemoryHit> batch = TodoExtraction::selectBatch(fetched);
    if (batch.empty()) {
        writeInBackground("extraction cursor not moved:",
                          [&] { current->setCursor(kWatermarkKey, run->fetchedUpTo); });
        setExtracting(false);
        return;
    }
    for (const MemoryHit& chunk : batch)
        run->refs.emplace(TodoExtraction::ref(chunk.chunkID), chunk);
    run->sent = batch.size();
    const KnownNames known = m_knownNames ? m_knownNames() : KnownNames{};
    const nlohmann::json body =
        TodoExtraction::requestBody(batch, known, run->started, calendar(), AIClient::locale().toStdString());
    m_ai.json(QStringLiteral("/v1/extract"), body, this,
              [this, run](AIClient::Result<nlohmann::json> result) {
                  if (result)
                      finishRun(run, *result, {});
                  else
                      finishRun(run, std::nullopt, result.error().description());
              });
}

void TodoCenter::finishRun(const std::shared_ptr<Run>& run, const std::optional<nlohmann::json>& reply,
                           const QString& failure) {
    m_settings.set(Keys::extractLastRun, run->started);
    if (!reply) {
        qCCritical(lcTodos).noquote() << "extract failed:" << failure;
        reload();
        setExtracting(false);
        emit extractFailed(failure);
        return;
    }
    countExtraction();
    writeInBackground("extraction cursor not moved:",
                      [&] { run->store->setCursor(kWatermarkKey, run->fetchedUpTo); });
    // What was forgotten while the request was under way stays forgotten: only the chunks that
    // still exist may become a to-do's source or an entity's evidence.
    TodoExtraction::RefTable alive;
    try {
        std::vector<std::int64_t> ids;
        for (const auto& [ref, chunk] : run->refs)
            ids.push_back(chunk.chunkID);
        std::set<std::int64_t> existing;
        for (const MemoryHit& hit : run->store->recall().hits(ids))
            existing.insert(hit.chunkID);
        for (const auto& [ref, chunk] : run->refs)
            if (existing.contains(chunk.chunkID))
                alive.emplace(ref, chunk);
    } catch (const std::exception& error) {
        qCWarning(lcTodos).noquote() << "extracted text unreadable, reply dropped:" << error.what();
    }
    if (!alive.empty())
        ingest(*reply, alive, *run->store);
    if (m_knowledgePass)
        m_knowledgePass();
    qCInfo(lcTodos, "extracted from %ld snippets", long(run->sent));
    reload();
    setExtracting(false);
}

void TodoCenter::ingest(const nlohmann::json& replyJson, const TodoExtraction::RefTable& refs,
                        MemoryStore& store) {
    const TodoExtraction::Reply reply = TodoExtraction::readReply(replyJson, refs);
    const std::vector<MemoryTodo> existing = readTodos(store, kKnownStatuses, kExistingLimit);
    const std::set<std::string> never = stringSet(m_settings.value(Keys::todoNeverApps));
    const TodoSensitivity sensitivity =
        todoSensitivityFromString(m_settings.value(Keys::todoSensitivity).toStdString())
            .value_or(TodoSensitivity::balanced);
    int newCount = 0;
    for (const TodoExtraction::ReplyTodo& item : reply.todos) {
        const MemoryHit& source = refs.at(item.sourceRef);
        const auto status = TodoRules::initialStatus(item.confidence, sensitivity);
        if (!status || never.contains(source.app))
            continue;
        const MemoryTodo found(item.title, item.reason, *status, item.confidence, source.app, source.window,
                               source.chat, source.domain, item.people, source.ts, item.due, item.doneSignal);
        auto duplicate = std::ranges::find_if(
            existing, [&](const MemoryTodo& known) { return TodoRules::isDuplicate(found, known); });
        if (duplicate != existing.end()) {
            writeInBackground("evidence not added:", [&] {
                store.knowledge().addEvidence(duplicate->id, std::vector{source.chunkID}, source.ts);
            });
            if (duplicate->status == Status::maybe && *status == Status::suggested) {
                MemoryTodo promoted = *duplicate;
                promoted.status = Status::suggested;
                promoted.lastEvidence = std::max(promoted.lastEvidence, source.ts);
                writeInBackground("to-do not promoted:", [&] { store.knowledge().updateTodo(promoted); });
            }
            continue;
        }
        try {
            store.knowledge().insertTodo(found, std::vector{source.chunkID});
        } catch (const std::exception& error) {
            qCWarning(lcTodos).noquote() << "to-do not stored:" << error.what();
            continue;
        }
        if (*status == Status::suggested)
            ++newCount;
    }
    if (reply.hasFindings()) {
        std::map<std::string, std::int64_t> ids;
        for (const auto& [ref, chunk] : refs)
            ids.emplace(ref, chunk.chunkID);
        writeInBackground("findings not stored:", [&] {
            store.knowledge().addToEntityInbox(
                EntityInboxItem::write(reply.entities, reply.relations, reply.facts, ids), now());
        });
    }
    if (newCount >= 1 && hud())
        hud()->show({QStringLiteral("checklist"), std::nullopt,
                     QString::fromStdString(TodoExtraction::newTodosLabel(newCount)), Palette::accent()},
                    3);
}

void TodoCenter::checkResolution() {
    auto current = store();
    if (!current)
        return;
    std::vector<MemoryTodo> candidates;
    for (const MemoryTodo& todo : m_open)
        if (todo.doneSignal && todo.doneSignal->type != "none")
            candidates.push_back(todo);
    if (candidates.empty())
        return;
    std::vector<MemoryHit> chunks;
    try {
        chunks = current->recall().chunks(m_resolveWatermark, kResolveChunks);
    } catch (const std::exception&) {
        return;
    }
    if (chunks.empty())
        return;
    m_resolveWatermark = ChunkCursor{chunks.back().ts, chunks.back().chunkID};
    const auto found = TodoRules::firstResolutions(candidates, chunks);
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (!found[i])
            continue;
        const MemoryHit& chunk = chunks[*found[i]];
        MemoryTodo ticked = candidates[i];
        ticked.previousStatus = ticked.status;
        ticked.status = Status::autoDone;
        ticked.resolvedAt = chunk.ts;
        ticked.resolvedBy = "auto";
        try {
            current->knowledge().updateTodo(ticked);
        } catch (const std::exception& error) {
            // Not ticked: nothing may say it was.
            qCWarning(lcTodos).noquote() << "tick-off not saved:" << error.what();
            continue;
        }
        writeInBackground("evidence not added:", [&] {
            current->knowledge().addEvidence(ticked.id, std::vector{chunk.chunkID}, chunk.ts);
        });
        if (hud())
            hud()->show({QStringLiteral("checkmark.circle.fill"), std::nullopt,
                         QString::fromStdString(TodoExtraction::doneLabel(ticked.title)), Palette::accent()},
                        4);
        emit petSignal(MascotSignal::celebrate());
    }
    reload();
}

} // namespace kivro
