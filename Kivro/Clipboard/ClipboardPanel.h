#pragma once

#include "KivroCore/Clipboard/ClipItem.h"

#include <QTimer>
#include <QWidget>

class QLabel;
class QLineEdit;

namespace kivro {

class ClipboardModel;
struct AppActions;
class ClipListView;
class NotchState;
class PillButton;

// The notch's clipboard tab: a search field and "Clear" above the history's rows, pinned first.
// A click on a row, or Return for the list's current row, puts it back on the clipboard and
// collapses the notch. Up and Down move the current row, and Page Up and Down, Home and End the
// rows, while the field has the focus; a new search shows its rows from the first, which is current. The rows
// are a list view that draws only those on screen, so a history of any length opens at once; a change to the
// history lists them anew on the next turn, and waits while the tab is hidden.
class ClipboardPanel final : public QWidget {
    Q_OBJECT
public:
    // `actions` reach the shelf for a row's "Add to Shelf".
    ClipboardPanel(NotchState& state, ClipboardModel& model, const AppActions& actions,
                   QWidget* parent = nullptr);

    void pick(const ClipItem& item);
    QLineEdit* searchField() const { return m_search; }
    PillButton* clearButton() const { return m_clear; }
    // The list of rows.
    ClipListView* list() const { return m_list; }
    // The empty-state text, when no row is shown.
    QString emptyText() const;
    // Brings the rows up to date at once, as a change would on the next turn (when shown).
    void refreshNow();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void scheduleRefresh();
    void refresh();
    void pickCurrent();

    NotchState& m_state;
    ClipboardModel& m_model;
    QLineEdit* m_search;
    PillButton* m_clear;
    QWidget* m_empty;
    QLabel* m_emptyText;
    ClipListView* m_list;
    // The history changed while the tab was hidden.
    bool m_stale = true;
    // The search the rows were last listed for.
    QString m_listedQuery;
    QTimer m_refresh;
};

} // namespace kivro
