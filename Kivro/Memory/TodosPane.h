#pragma once

#include <QWidget>

class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace kivro {

class NoticeLine;
class TodoCenter;

// The Memory window's to-dos: the engine's open, maybe and automatically ticked-off lists, as they
// are (the engine orders and caps them), and "Check Now" for an extraction run at once. Says why a
// run or a change made here failed.
class TodosPane final : public QWidget {
    Q_OBJECT
public:
    explicit TodosPane(TodoCenter& todos, QWidget* parent = nullptr);

    QToolButton* checkNow() const { return m_checkNow; }
    // What went wrong with the last thing done here.
    NoticeLine* notice() const { return m_notice; }
    // The current list's content (rebuilt whenever the engine publishes).
    QWidget* content() const { return m_content; }

private:
    void rebuild();
    void updateCheckNow();

    TodoCenter& m_todos;
    QToolButton* m_checkNow;
    NoticeLine* m_notice;
    QScrollArea* m_scroll;
    QWidget* m_content = nullptr;
};

} // namespace kivro
