#pragma once

#include "KivroCore/Memory/Knowledge/EntityGraph.h"
#include "KivroCore/Memory/Knowledge/MemoryTodo.h"
#include "KivroCore/Memory/Store/MemoryStore.h"

#include <QScrollArea>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace kivro {

class HUDModel;
class KnowledgeCenter;
class TodoCenter;

// A radial picture of the entities related to one: the first twelve on an ellipse around it,
// each dot coloured by how they are related. Names end in "…" where they do not fit, stay on the
// canvas and are never crossed by a connector.
class RelatedGraph final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxPoints = 12;
    // The radius of a related entity's dot, and of the centre's.
    static constexpr double kDot = 4;
    static constexpr double kCentreDot = 7;

    RelatedGraph(QString center, std::vector<std::pair<QString, QString>> related, QWidget* parent = nullptr);

    // Where the related dots go on a canvas of this size, the first straight above the centre.
    static std::vector<QPointF> points(QSizeF size, std::size_t related);
    static QColor colour(const QString& kind);
    std::size_t pointCount() const { return std::min<std::size_t>(m_related.size(), kMaxPoints); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // A name as drawn: its text (elided), the box it is centred in, and what its letters cover.
    struct Name {
        QString text;
        QRectF box;
        QRectF inked;
    };
    // The names at the current size: the centre's first, then each dot's.
    std::vector<Name> names() const;
    // `text` ending in "…" where it is wider than `width`, on a box that many wide and one line
    // high, its middle at `middleX`, inside `canvas`.
    static Name place(const QString& text, const QFont& font, double width, double middleX, double top,
                      QSizeF canvas);

    QString m_center;
    std::vector<std::pair<QString, QString>> m_related;
};

// One small button per related entity, in rows that wrap within the card's width; a name wider
// than the card ends in "…" with the whole name in its tooltip.
class FlowChips final : public QWidget {
    Q_OBJECT
public:
    FlowChips(const std::vector<std::pair<std::int64_t, QString>>& items,
              std::function<void(std::int64_t)> action, QWidget* parent = nullptr);
    std::vector<QPushButton*> chips() const;
};

// Everything Memory knows about one entity, with the edits the user can make: role, organisation,
// notes, pin, hide, and forgetting it for good. Edits are written when Return is pressed in a
// field and when the card goes, and only the fields that changed.
class EntityCardView final : public QScrollArea {
    Q_OBJECT
public:
    EntityCardView(std::int64_t id, std::function<void(std::int64_t)> open,
                   std::function<std::shared_ptr<MemoryStore>()> store, KnowledgeCenter& knowledge,
                   HUDModel& hud, TodoCenter* todos, QWidget* parent = nullptr);
    ~EntityCardView() override;

    void load();
    // Writes the fields that changed; false when they could not be written (and are still typed).
    bool save();
    void togglePin();
    void hideEntity();
    // Asks first; confirming forgets.
    void confirmForget();
    // Forgets the entity; the card drops its edits and writes nothing afterwards.
    void forget();

    std::int64_t id() const { return m_id; }
    const std::optional<EntityDetail>& detail() const { return m_detail; }
    bool forgotten() const { return m_forgotten; }
    QLineEdit* roleField() const { return m_role; }
    QLineEdit* orgField() const { return m_org; }
    QPlainTextEdit* notesEditor() const { return m_notes; }

    // "Also Bob, Rob": the aliases other than the name, at most four; empty below two aliases.
    static QString aliasLine(const EntityDetail& detail);
    // works_on → "Works On".
    static QString factKey(const std::string& key);
    // True when one of the to-do's people is this entity by name or by an exact alias.
    static bool names(const MemoryTodo& todo, const EntityDetail& detail);
    static QString identifierSymbol(const std::string& type);

signals:
    // The entity is gone; the pane clears its selection.
    void forgottenEntity(std::int64_t id);

protected:
    void hideEvent(QHideEvent* event) override;

private:
    // Runs `change` on the store; when it fails, says `failedText` (its %1 is the entity's name)
    // where the card is. False when nothing was written.
    bool write(const QString& failedText, const std::function<void(MemoryStore&)>& change);
    void rebuild();
    void fillTodos();
    QWidget* header(const EntityDetail& detail);
    QWidget* section(const QString& title, QWidget* content);

    std::int64_t m_id;
    std::function<void(std::int64_t)> m_open;
    std::function<std::shared_ptr<MemoryStore>()> m_store;
    KnowledgeCenter& m_knowledge;
    HUDModel& m_hud;
    TodoCenter* m_todos;
    std::optional<EntityDetail> m_detail;
    bool m_forgotten = false;
    QLineEdit* m_role = nullptr;
    QLineEdit* m_org = nullptr;
    QPlainTextEdit* m_notes = nullptr;
    QToolButton* m_menuButton = nullptr;
    QWidget* m_todoSection = nullptr;
    QVBoxLayout* m_todoRows = nullptr;
};

} // namespace kivro
