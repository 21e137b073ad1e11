#pragma once

#include <QTimer>
#include <QWidget>

#include <vector>

class QHBoxLayout;
class QLabel;
class QScrollArea;

namespace kivro {

class SymbolImage;

class FileActions;
class NotchState;
class PillButton;
class ShelfModel;
class ShelfTile;

// The notch's shelf tab: "Shelf", the count and "Clear" above a row of file tiles, or a dashed drop
// area while the shelf is empty. The notch itself takes the drops; its drag-over state turns the
// outline and the text to the accent colour.
class ShelfPanel final : public QWidget {
    Q_OBJECT
public:
    // The tiles' menus run their file actions on `actions`.
    ShelfPanel(NotchState& state, ShelfModel& model, FileActions& actions, QWidget* parent = nullptr);

    std::vector<ShelfTile*> tiles() const;
    QString countText() const;
    PillButton* clearButton() const { return m_clear; }
    // The empty area's text; empty while tiles are shown.
    QString emptyText() const;
    // Whether the dashed outline is drawn in the accent colour now.
    bool outlineTargeted() const;
    // Rebuilds at once what a change would rebuild on the next turn.
    void refreshNow();

private:
    void refresh();
    void targetChanged();

    NotchState& m_state;
    ShelfModel& m_model;
    FileActions& m_actions;
    QLabel* m_count;
    PillButton* m_clear;
    QWidget* m_empty;
    SymbolImage* m_emptySymbol;
    QLabel* m_emptyText;
    QScrollArea* m_scroll;
    QWidget* m_row;
    QHBoxLayout* m_tiles;
    QWidget* m_outline;
    QTimer m_refresh;
};

} // namespace kivro
