#pragma once

#include "KivroCore/Memory/Knowledge/MemoryTodo.h"

#include <QWidget>

#include <functional>
#include <optional>

class QPushButton;
class QVBoxLayout;

namespace kivro {

class TodoCenter;

// The home tab's to-dos: a line to undo an automatic tick-off under an hour old, and the first two
// open to-dos with a way into the Memory window. Shows nothing when it has neither.
class TodoCard final : public QWidget {
    Q_OBJECT
public:
    // `showAll` opens the Memory window on its to-dos.
    explicit TodoCard(TodoCenter& todos, std::function<void()> showAll = {}, QWidget* parent = nullptr);

    // The to-do the undo line offers, if any, at `now`.
    static std::optional<MemoryTodo> undoable(const std::vector<MemoryTodo>& autoDone, TimePoint now);
    // "All" under three open to-dos, else "N more" for those not shown.
    static QString headerTitle(std::size_t openCount);

    QWidget* undoLine() const { return m_undoLine; }
    QWidget* card() const { return m_card; }
    QPushButton* headerButton() const { return m_header; }

    // Rebuilds from the engine's lists (on every change; public for tests of the hour's edge).
    void rebuild();

private:
    TodoCenter& m_todos;
    std::function<void()> m_showAll;
    QVBoxLayout* m_column;
    QWidget* m_undoLine = nullptr;
    QWidget* m_card = nullptr;
    QPushButton* m_header = nullptr;
};

} // namespace kivro
