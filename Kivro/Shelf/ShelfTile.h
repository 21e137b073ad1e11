#pragma once

#include "KivroCore/Shelf/Shelf.h"

#include <QPoint>
#include <QWidget>

namespace kivro {

class FileActions;
class ShelfModel;

// One file on the shelf: its thumbnail and name on a well that lightens under the pointer. A double
// click opens the file; dragging carries the file out (it stays on the shelf); the context menu
// holds the shelf's and the file actions.
class ShelfTile final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kIconSide = 52;
    static constexpr int kNameWidth = 76;

    ShelfTile(ShelfModel& model, FileActions& actions, ShelfItem item, QWidget* parent = nullptr);

    const ShelfItem& item() const { return m_item; }
    // The context menu's entries, "" for a divider, submenus by their title.
    QStringList menuEntries() const;
    // Runs the context menu entry with this title.
    void trigger(const QString& entry);
    // The name as drawn: at most two lines.
    QStringList nameLines() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void open();
    void startDrag();

    ShelfModel& m_model;
    FileActions& m_actions;
    ShelfItem m_item;
    bool m_hovering = false;
    QPoint m_pressAt;
    bool m_pressed = false;
};

} // namespace kivro
