#pragma once

#include "Kivro/Memory/MemorySection.h"
#include "Kivro/Memory/SearchPane.h"
#include "Kivro/Memory/TimelinePane.h"

#include <QWidget>

#include <optional>

class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;

namespace kivro {

class AppActions;
class DigestCenter;
class HUDModel;
class KnowledgeCenter;
class MemoryNav;
class Settings;
class TodoCenter;

// The Memory window's content: a sidebar of sections and the pane of the chosen one, or the
// "Memory is off" state while the Memory switch is off. Follows MemoryNav's section; choosing a
// row changes only the view's own selection.
class MemoryView final : public QWidget {
    Q_OBJECT
public:
    // What the window and its panes read and change.
    struct Parts {
        Settings& settings;
        MemoryNav& nav;
        // Its "Open Settings" slot.
        AppActions& actions;
        HUDModel& hud;
        TodoCenter& todos;
        KnowledgeCenter& knowledge;
        DigestCenter& digests;
        // The store as the people, projects and topics read it.
        std::function<std::shared_ptr<MemoryStore>()> store;
        SearchPane::Services search;
        TimelineServices timeline;
    };

    explicit MemoryView(Parts parts, QWidget* parent = nullptr);

    std::optional<MemorySection> selection() const { return m_selection; }
    void setSelection(std::optional<MemorySection> section);
    // Rebuilds the detail from the selection and the Memory switch as they are now.
    void refreshDetail();

    QTreeWidget* sidebar() const { return m_sidebar; }
    QWidget* detail() const { return m_pane; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* makePane(MemorySection section);
    QWidget* makeOffState();
    QTreeWidgetItem* item(MemorySection section) const;
    // The keyboard to the pane's field, if it has one.
    void focusPane();

    Parts m_parts;
    std::optional<MemorySection> m_selection = MemorySection::todos;
    QTreeWidget* m_sidebar;
    QVBoxLayout* m_detailLayout;
    QWidget* m_pane = nullptr;
    std::optional<MemorySection> m_shownSection;
    std::optional<bool> m_shownEnabled;
    bool m_synced = false;
};

} // namespace kivro
