#pragma once

#include "Kivro/Shell/NotchTab.h"
#include "KivroCore/Notch/NotchGeometry.h"

#include <QObject>
#include <QPointer>

namespace kivro {

class NotchWindow;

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
    // The window this state belongs to; null once it is gone.
    NotchWindow* window() const;

    // Written only by NotchWindow::setExpanded.
    void setExpanded(bool expanded);
    void setGeometry(const NotchGeometry& geometry);
    void setDropTargeted(bool targeted);
    void setTab(NotchTab tab);
    void setWindow(NotchWindow* window);

signals:
    void expandedChanged(bool expanded);
    void geometryChanged();
    void dropTargetedChanged(bool targeted);
    void tabChanged(kivro::NotchTab tab);

private:
    bool m_expanded = false;
    NotchGeometry m_geometry;
    bool m_dropTargeted = false;
    NotchTab m_tab = NotchTab::home;
    QPointer<NotchWindow> m_window;
};

} // namespace kivro
