#pragma once

#include "KivroCore/Clipboard/ClipItem.h"

#include <QTimer>
#include <QWidget>

#include <vector>

class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace kivro {

class ClipboardModel;
class ClipRow;
class NotchState;
class PillButton;

// The notch's clipboard tab: a search field and "Clear" above the history's rows, pinned first.
// A click on a row, or Return in the search field for the first row, puts it back on the clipboard
// and collapses the notch.
class ClipboardPanel final : public QWidget {
    Q_OBJECT
public:
    ClipboardPanel(NotchState& state, ClipboardModel& model, QWidget* parent = nullptr);

    void pick(const ClipItem& item);
    QLineEdit* searchField() const { return m_search; }
    PillButton* clearButton() const { return m_clear; }
    // The rows shown now, top first.
    std::vector<ClipRow*> rows() const;
    // The empty-state text, when no row is shown.
    QString emptyText() const;
    // Rebuilds at once what a change would rebuild on the next turn.
    void refreshNow();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void scheduleRefresh();
    void refresh();
    void pickFirst();

    NotchState& m_state;
    ClipboardModel& m_model;
    QLineEdit* m_search;
    PillButton* m_clear;
    QWidget* m_empty;
    QLabel* m_emptyText;
    QScrollArea* m_scroll;
    QWidget* m_list;
    QVBoxLayout* m_rows;
    std::vector<ClipItem> m_shown;
    QTimer m_refresh;
};

} // namespace kivro
