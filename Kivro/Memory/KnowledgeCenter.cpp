#include "Kivro/Memory/KnowledgeCenter.h"

#include "Kivro/Base/SettingKeys.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Memory/MemoryModel.h"

#include "KivroCore/Memory/Capture/MessagingParser.h"
#include "KivroCore/Memory/Knowledge/EntityInboxItem.h"
#include "KivroCore/Memory/Knowledge/EntityRules.h"
#include "KivroCore/Text/Unicode.h"

#include <QLoggingCategory>
#include <QMetaObject>
#include <QPointer>
#include <QThread>

#include <exception>

namespace kivro {

namespace {

Q_LOGGING_CATEGORY(lcKnowledge, "com.nelu.kivro.knowledge")

using Json = nlohmann::json;

// Every store error inside a pass is passed over; the pass goes on with the next item.
template <typename Work> void tolerate(Work work) {
    try {
        work();
    } catch (const std::exception& e) {
        qCDebug(lcKnowledge) << "store step failed:" << e.what();
    }
}

std::optional<std::string> text(const Json& object, const char* key) {
    auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    return found->get<std::string>();
}

const Json& member(const Json& object, const char* key) {
    static const Json null;
    auto found = object.find(key);
    return found == object.end() ? null : *found;
}

std::optional<std::int64_t> resolve(const Json& refs, const Json& object) {
    return EntityInboxItem::resolve(refs, member(object, "evidence_ref"));
}

void addPerson(MemoryStore& store, const MemoryHit& chunk, const std::string& name, std::string_view role) {
    tolerate([&] {
        auto id = store.knowledge().upsertEntity(EntityType::person, name, {}, {}, std::nullopt, std::nullopt,
                                                 chunk.app, chunk.ts);
        if (id)
            store.knowledge().addMention(*id, chunk.chunkID, role, chunk.ts, chunk.app);
    });
}

void drainRow(MemoryStore& store, const Json& item, TimePoint now) {
    const Json& refsMember = member(item, "refs");
    const Json refs = refsMember.is_object() ? refsMember : Json::object();
    std::map<std::string, std::int64_t, std::less<>> index;
    auto find = [&](const std::string& name) -> std::optional<std::int64_t> {
        if (auto found = index.find(EntityRules::normalize(name)); found != index.end())
            return found->second;
        std::optional<std::int64_t> out;
        tolerate([&] {
            if (auto entity = store.knowledge().findEntity(name, std::nullopt))
                out = entity->id;
        });
        return out;
    };

    const Json& entities = member(item, "entities");
    if (entities.is_array()) {
        for (const Json& entity : entities) {
            if (!entity.is_object())
                continue;
            auto name = text(entity, "name");
            auto typeName = text(entity, "type");
            auto type = typeName ? entityTypeFromString(*typeName) : std::nullopt;
            if (!name || !type)
                continue;
            std::vector<std::string> aliases;
            if (const Json& list = member(entity, "aliases"); list.is_array())
                for (const Json& alias : list)
                    if (alias.is_string())
                        aliases.push_back(alias.get<std::string>());
            std::vector<EntityIdentifier> identifiers;
            if (const Json& list = member(entity, "identifiers"); list.is_array())
                for (const Json& identifier : list) {
                    if (!identifier.is_object())
                        continue;
                    auto idType = text(identifier, "type");
                    auto value = text(identifier, "value");
                    if (idType && value)
                        identifiers.push_back(EntityIdentifier{*idType, *value});
                }
            auto role = text(entity, "role");
            auto org = text(entity, "org");
            std::optional<std::int64_t> id;
            tolerate([&] {
                id = store.knowledge().upsertEntity(*type, *name, aliases, identifiers, role, org,
                                                    std::nullopt, now);
            });
            if (!id)
                continue;
            index[EntityRules::normalize(*name)] = *id;
            auto evidence = resolve(refs, entity);
            if (evidence)
                tolerate([&] { store.knowledge().addMention(*id, *evidence, "mentioned", now, ""); });
            if (*type == EntityType::person && org) {
                tolerate([&] {
                    auto orgID = store.knowledge().upsertEntity(EntityType::org, *org, {}, {}, std::nullopt,
                                                                std::nullopt, std::nullopt, now);
                    if (orgID)
                        store.knowledge().addRelation(*id, *orgID, "works_at", evidence);
                });
            }
        }
    }

    const Json& relations = member(item, "relations");
    if (relations.is_array()) {
        for (const Json& relation : relations) {
            if (!relation.is_object())
                continue;
            auto a = text(relation, "a");
            auto b = text(relation, "b");
            auto kind = text(relation, "kind");
            if (!a || !b || !kind)
                continue;
            auto aID = find(*a);
            auto bID = aID ? find(*b) : std::nullopt;
            if (!aID || !bID)
                continue;
            tolerate([&] { store.knowledge().addRelation(*aID, *bID, *kind, resolve(refs, relation)); });
        }
    }

    const Json& facts = member(item, "facts");
    if (facts.is_array()) {
        for (const Json& fact : facts) {
            if (!fact.is_object())
                continue;
            auto entity = text(fact, "entity");
            auto key = text(fact, "key");
            auto value = text(fact, "value");
            if (!entity || !key || !value)
                continue;
            auto id = find(*entity);
            if (!id)
                continue;
            const Json& confidence = member(fact, "confidence");
            double level = confidence.is_number() ? confidence.get<double>() : 0.7;
            tolerate([&] { store.knowledge().addFact(*id, *key, *value, resolve(refs, fact), level); });
        }
    }
}

} // namespace

KnowledgeCenter::KnowledgeCenter(Environment environment, QObject* parent)
    : QObject(parent), m_environment(std::move(environment)) {
    // One pass at a time, at low priority, so the graph never competes with the user's work.
    m_pool.setMaxThreadCount(1);
    m_pool.setThreadPriority(QThread::LowPriority);
}

KnowledgeCenter::~KnowledgeCenter() {
    m_pool.waitForDone();
}

std::shared_ptr<MemoryStore> KnowledgeCenter::store() const {
    return m_environment.store ? m_environment.store() : nullptr;
}

void KnowledgeCenter::start() {
    m_timer = Platform::clock().schedule(kPassSeconds, true, [this] { process(); });
    process();
}

void KnowledgeCenter::process() {
    if (m_running)
        return;
    // The pass owns its share of the store, so switching Memory off meanwhile never closes it
    // under the worker.
    std::shared_ptr<MemoryStore> held = store();
    if (!held)
        return;
    m_running = true;
    std::set<std::string, std::less<>> me = {EntityRules::normalize("you")};
    if (m_environment.myNames)
        for (const std::string& name : m_environment.myNames())
            me.insert(EntityRules::normalize(name));
    TimePoint now = m_environment.now ? m_environment.now() : dates::now();
    QPointer<KnowledgeCenter> self(this);
    m_pool.start([self, held, me = std::move(me), now] {
        harvestSenders(*held, me);
        drainInbox(*held, now);
        std::vector<MergeSuggestion> suggestions;
        tolerate([&] { suggestions = held->knowledge().mergeSuggestions(kSuggestionLimit); });
        if (!self)
            return;
        QMetaObject::invokeMethod(
            self.data(),
            [self, suggestions = std::move(suggestions)]() mutable {
                if (self)
                    self->finishPass(std::move(suggestions));
            },
            Qt::QueuedConnection);
    });
}

void KnowledgeCenter::finishPass(std::vector<MergeSuggestion> suggestions) {
    setSuggestions(std::move(suggestions));
    bumpVersion();
    m_running = false;
    emit passFinished();
}

void KnowledgeCenter::harvestSenders(MemoryStore& store, const std::set<std::string, std::less<>>& me) {
    // Read by (time, id), so chunks sharing a capture time beyond one pass's limit are still reached.
    ChunkCursor after{dates::fromUnixSeconds(-1e12), std::nullopt};
    std::vector<MemoryHit> chunks;
    try {
        if (auto kept = store.cursor(kWatermarkKey))
            after = *kept;
        chunks = store.recall().chunks(after, kHarvestLimit);
    } catch (const std::exception& e) {
        qCDebug(lcKnowledge) << "harvest unreadable:" << e.what();
        return;
    }
    if (chunks.empty())
        return;
    // One transaction for the batch: its people and mentions reach the disk together with the
    // watermark past them, or none of it does and the next pass reads the same chunks again.
    try {
        store.batch([&] {
            for (const MemoryHit& chunk : chunks) {
                if (chunk.sender) {
                    if (me.contains(EntityRules::normalize(*chunk.sender)))
                        continue;
                    addPerson(store, chunk, *chunk.sender, "sender");
                } else if (chunk.chat) {
                    if (!MessagingParser::looksLikeName(*chunk.chat) ||
                        me.contains(EntityRules::normalize(*chunk.chat)))
                        continue;
                    addPerson(store, chunk, *chunk.chat, chunk.fromMe ? "recipient" : "sender");
                }
            }
            const MemoryHit& last = chunks.back();
            store.setCursor(kWatermarkKey, {last.ts, last.chunkID});
        });
    } catch (const std::exception& e) {
        qCDebug(lcKnowledge) << "harvest not stored:" << e.what();
    }
}

void KnowledgeCenter::drainInbox(MemoryStore& store, TimePoint now) {
    std::vector<StoreKnowledge::InboxItem> rows;
    try {
        rows = store.knowledge().takeEntityInbox(kInboxLimit);
    } catch (const std::exception& e) {
        qCDebug(lcKnowledge) << "inbox unreadable:" << e.what();
        return;
    }
    if (rows.empty())
        return;
    // One transaction, as for the harvest: the rows leave the inbox together with what they filed.
    try {
        store.batch([&] {
            std::vector<std::int64_t> taken;
            for (const StoreKnowledge::InboxItem& row : rows) {
                taken.push_back(row.id);
                Json item = Json::parse(row.json, nullptr, false);
                if (item.is_discarded() || !item.is_object())
                    continue;
                drainRow(store, item, now);
            }
            store.knowledge().removeFromEntityInbox(taken);
        });
    } catch (const std::exception& e) {
        qCDebug(lcKnowledge) << "inbox not drained:" << e.what();
    }
}

KnowledgeCenter::KnownNames KnowledgeCenter::knownNames() const {
    KnownNames out = {{"people", {}}, {"projects", {}}};
    std::shared_ptr<MemoryStore> held = store();
    if (!held)
        return out;
    auto names = [&](EntityType type, int limit, std::vector<std::string>& into) {
        tolerate([&] {
            for (const EntitySummary& entity : held->knowledge().entities(type, "", false, limit))
                into.push_back(entity.name);
        });
    };
    names(EntityType::person, 200, out["people"]);
    names(EntityType::project, 100, out["projects"]);
    return out;
}

std::optional<std::string> KnowledgeCenter::merge(const MergeSuggestion& suggestion) {
    std::shared_ptr<MemoryStore> held = store();
    if (!held)
        return std::nullopt;
    bool keepA = text::characterCount(suggestion.a.name) >= text::characterCount(suggestion.b.name);
    const EntitySummary& keep = keepA ? suggestion.a : suggestion.b;
    const EntitySummary& remove = keepA ? suggestion.b : suggestion.a;
    std::optional<std::int64_t> record;
    try {
        record = held->knowledge().merge(keep.id, remove.id);
    } catch (const std::exception& e) {
        // Nothing changed: the last merge can still be undone.
        qCWarning(lcKnowledge) << "merge failed:" << e.what();
        refresh();
        return e.what();
    }
    setLastMerge(record);
    refresh();
    return std::nullopt;
}

std::optional<std::string> KnowledgeCenter::undoLastMerge() {
    std::shared_ptr<MemoryStore> held = store();
    if (m_lastMerge && held) {
        try {
            held->knowledge().undoMerge(*m_lastMerge);
        } catch (const std::exception& e) {
            qCWarning(lcKnowledge) << "merge not undone:" << e.what();
            refresh();
            return e.what();
        }
    }
    setLastMerge(std::nullopt);
    refresh();
    return std::nullopt;
}

void KnowledgeCenter::refresh() {
    if (std::shared_ptr<MemoryStore> held = store()) {
        std::vector<MergeSuggestion> suggestions;
        tolerate([&] { suggestions = held->knowledge().mergeSuggestions(kSuggestionLimit); });
        setSuggestions(std::move(suggestions));
    }
    bumpVersion();
}

void KnowledgeCenter::setSuggestions(std::vector<MergeSuggestion> suggestions) {
    if (suggestions == m_suggestions)
        return;
    m_suggestions = std::move(suggestions);
    emit suggestionsChanged();
}

void KnowledgeCenter::setLastMerge(std::optional<std::int64_t> id) {
    if (id == m_lastMerge)
        return;
    m_lastMerge = id;
    emit lastMergeChanged();
}

void KnowledgeCenter::bumpVersion() {
    ++m_version;
    emit versionChanged();
}

} // namespace kivro
