#pragma once

#include "Kivro/Base/NotchTab.h"
#include "KivroCore/Notch/NotchGeometry.h"

#include <QObject>
#include <QPoint>

namespace kivro {

// The view state of one notch panel, shared by its window and its view. Setting a value equal to
// the current one notifies nobody.
class NotchState final : public QObject {
    Q_OBJECT
public:
    explicit NotchState(QObject* parent = nullptr);

    bool expanded() const { return m_expanded; }
    const NotchGeometry& geometry() const { return m_geometry; }
    bool dropTargeted() const { return m_dropTargeted; }
    NotchTab tab() const { return m_tab; }

    // Written only by NotchWindow::setExpanded.
    void setExpanded(bool expanded);
    void setGeometry(const NotchGeometry& geometry);
    void setDropTargeted(bool targeted);
    void setTab(NotchTab tab);

    // Asks the window this state belongs to; a state with no window ignores them.
    void requestCollapse() { emit collapseRequested(); }
    void requestToggle() { emit toggleRequested(); }
    void requestMenu(const QPoint& globalPos) { emit menuRequested(globalPos); }
    // For a page the user chose to type into: the notch takes the keyboard.
    void requestKeyboard() { emit keyboardRequested(); }

signals:
    void expandedChanged(bool expanded);
    void geometryChanged();
    void dropTargetedChanged(bool targeted);
    void tabChanged(kivro::NotchTab tab);
    void collapseRequested();
    void toggleRequested();
    void menuRequested(const QPoint& globalPos);
    void keyboardRequested();

private:
    bool m_expanded = false;
    NotchGeometry m_geometry;
    bool m_dropTargeted = false;
    NotchTab m_tab = NotchTab::home;
};

} // namespace kivro
