#pragma once

#include "KivroCore/Memory/Knowledge/EntityGraph.h"
#include "KivroCore/Memory/Store/MemoryStore.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;

namespace kivro {

class ElidedLabel;
class EmptyState;
class EntityCardView;
class HUDModel;
class KnowledgeCenter;
class MergeBanner;
class NoticeLine;
class SymbolImage;
class TodoCenter;

// One entity in the list: name (and pin), role and organisation, when last seen and where.
class EntityRow final : public QWidget {
    Q_OBJECT
public:
    EntityRow(const EntitySummary& entity, TimePoint now, QWidget* parent = nullptr);

    // "Seen yesterday · Slack, Mail, Signal": either part may be missing.
    static QString seenLine(const EntitySummary& entity, TimePoint now);
    // Role and organisation joined by " · ", whichever are there.
    static QString roleLine(const EntitySummary& entity);

    // On the list's selection every line takes the light text colour: the quieter greys of the
    // lines below the name do not read on it.
    void setSelected(bool selected);

private:
    ElidedLabel* m_role = nullptr;
    ElidedLabel* m_seen;
    SymbolImage* m_pin = nullptr;
};

// The Memory window's list of one kind of entity, with a search field and, for people, the
// "Everyone" switch. Reloads whenever the query, the switch or the knowledge graph's version changes.
class EntitiesPane final : public QWidget {
    Q_OBJECT
public:
    // `hud` shows what failed where no notice line is around it.
    EntitiesPane(EntityType type, std::function<std::shared_ptr<MemoryStore>()> store,
                 KnowledgeCenter& knowledge, HUDModel& hud, TodoCenter* todos = nullptr,
                 QWidget* parent = nullptr);

    // The type's raw value, the query, the switch and the graph's version, run together.
    QString reloadKey() const;
    const std::vector<EntitySummary>& items() const { return m_items; }
    QLineEdit* field() const { return m_field; }
    QCheckBox* everyone() const { return m_everyone; }
    // "No matches" over the list while a query finds nothing.
    QLabel* emptyText() const { return m_empty; }
    // The pane's one block while nothing of the kind is known.
    EmptyState* nothingYet() const { return m_nothing; }
    EmptyState* pickOne() const { return m_pick; }
    QListWidget* list() const { return m_list; }
    // The card of the selected entity; null while nothing is selected.
    MergeBanner* banner() const { return m_banner; }
    EntityCardView* card() const { return m_card; }
    std::optional<std::int64_t> selected() const { return m_selected; }
    // What went wrong with the last change made here.
    NoticeLine* notice() const { return m_notice; }
    // Shows that entity's card, even when it is not in the list; nothing clears the selection.
    void select(std::optional<std::int64_t> id);

private:
    void reloadIfNeeded();
    void load();
    void showSelection();
    void showPick();

    EntityType m_type;
    std::function<std::shared_ptr<MemoryStore>()> m_store;
    KnowledgeCenter& m_knowledge;
    HUDModel& m_hud;
    std::vector<EntitySummary> m_items;
    QString m_loadedKey;
    QLineEdit* m_field;
    QCheckBox* m_everyone = nullptr;
    MergeBanner* m_banner = nullptr;
    QListWidget* m_list;
    QLabel* m_empty;
    NoticeLine* m_notice;
    TodoCenter* m_todos;
    EmptyState* m_pick;
    EmptyState* m_nothing;
    QWidget* m_body;
    QWidget* m_right;
    EntityCardView* m_card = nullptr;
    std::optional<std::int64_t> m_selected;
};

} // namespace kivro
