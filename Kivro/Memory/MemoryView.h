#pragma once

#include "Kivro/Memory/MemorySection.h"

#include <QWidget>

#include <optional>

class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;

namespace kivro {

// The Memory window's content: a sidebar of sections and the pane of the chosen one, or the
// "Memory is off" state while the Memory switch is off. Follows MemoryNav's section; choosing a
// row changes only the view's own selection.
class MemoryView final : public QWidget {
    Q_OBJECT
public:
    explicit MemoryView(QWidget* parent = nullptr);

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

    std::optional<MemorySection> m_selection = MemorySection::todos;
    QTreeWidget* m_sidebar;
    QVBoxLayout* m_detailLayout;
    QWidget* m_pane = nullptr;
    std::optional<MemorySection> m_shownSection;
    std::optional<bool> m_shownEnabled;
    bool m_synced = false;
};

} // namespace kivro
