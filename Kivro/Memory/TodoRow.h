#pragma once

#include "KivroCore/Memory/Knowledge/MemoryTodo.h"
#include "KivroCore/Support/Calendar.h"
#include "KivroCore/Support/Dates.h"

#include <QWidget>

class QMenu;
class QToolButton;

namespace kivro {

class ElidedLabel;
class TodoCenter;

// One to-do with every action the user can take on it: done, keep, snooze, dismiss, never suggest
// from its app. Each action writes a changed copy to the store and reloads the engine's lists,
// which rebuilds every view that shows them.
class TodoRow final : public QWidget {
    Q_OBJECT
public:
    TodoRow(const MemoryTodo& todo, TodoCenter& todos, QWidget* parent = nullptr);

    const MemoryTodo& todo() const { return m_todo; }
    // "Slack · Ana Lopez · due tomorrow": the app, the chat or else the site, the due date.
    static QString source(const MemoryTodo& todo, TimePoint now, const Calendar& calendar);
    // Writes the to-do when there is a store, then reloads the lists. A failed write is reported
    // where the user acted (`where`), and the lists show what is stored.
    static void write(TodoCenter& todos, const MemoryTodo& todo, const QWidget* where);
    // The title on one line, cut to a length a message can hold.
    static QString shortTitle(const MemoryTodo& todo);
    // An automatic tick-off taken back: the status it had, or suggested.
    static MemoryTodo restored(MemoryTodo todo);

    void markDone();
    void keep();
    void snooze();
    void dismiss(const std::string& reason);
    void neverSuggest();

    QMenu* menu() const { return m_menu; }
    QToolButton* doneButton() const { return m_done; }

private:
    static constexpr int kShortTitle = 60;
    void apply(const std::function<void(MemoryTodo&)>& change);

    MemoryTodo m_todo;
    TodoCenter& m_todos;
    QToolButton* m_done;
    QMenu* m_menu;
};

} // namespace kivro
