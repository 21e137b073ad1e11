#pragma once

#include "KivroCore/Clipboard/ClipItem.h"
#include "KivroCore/Support/Dates.h"

#include <QTimer>
#include <QWidget>

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace kivro {

class ClipboardModel;
struct AppActions;
class ClipRow;
class NotchState;
class PillButton;
class RelativeTimeTicker;

// The notch's clipboard tab: a search field and "Clear" above the history's rows, pinned first.
// A click on a row, or Return in the search field for the first row, puts it back on the clipboard
// and collapses the notch. A row lives as long as its item: a change to the history adds, moves or
// updates only the rows it concerns, and waits while the tab is hidden; the ages tick while shown.
class ClipboardPanel final : public QWidget {
    Q_OBJECT
public:
    // `actions` reach the shelf for a row's "Add to Shelf".
    ClipboardPanel(NotchState& state, ClipboardModel& model, const AppActions& actions,
                   QWidget* parent = nullptr);

    void pick(const ClipItem& item);
    QLineEdit* searchField() const { return m_search; }
    PillButton* clearButton() const { return m_clear; }
    // The rows shown now, top first.
    std::vector<ClipRow*> rows() const;
    // The empty-state text, when no row is shown.
    QString emptyText() const;
    // Brings the rows up to date at once, as a change would on the next turn (when shown).
    void refreshNow();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void scheduleRefresh();
    void refresh();
    void dropGoneRows();
    void placeRows();
    void thumbnailReady(const QString& imageName);
    std::optional<TimePoint> refreshTimes(TimePoint now);
    void pickFirst();

    NotchState& m_state;
    ClipboardModel& m_model;
    const AppActions& m_actions;
    QLineEdit* m_search;
    PillButton* m_clear;
    QWidget* m_empty;
    QLabel* m_emptyText;
    QScrollArea* m_scroll;
    QWidget* m_list;
    QVBoxLayout* m_rows;
    std::vector<ClipItem> m_shown;
    // Every row made, by item id; those not shown wait hidden outside the layout.
    std::unordered_map<std::string, ClipRow*> m_byId;
    // The history changed while the tab was hidden.
    bool m_stale = true;
    QTimer m_refresh;
    RelativeTimeTicker* m_times;
};

} // namespace kivro
