#pragma once

#include "KivroCore/Memory/Store/MemoryStore.h"

#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;

namespace kivro {

class HUDModel;
class KnowledgeCenter;

// Asks about one suggested duplicate at a time and offers to take back the last merge. Takes no
// space when there is nothing to ask or undo.
class MergeBanner final : public QWidget {
    Q_OBJECT
public:
    MergeBanner(KnowledgeCenter& knowledge, std::function<std::shared_ptr<MemoryStore>()> store,
                HUDModel& hud, QWidget* parent = nullptr);

    void mergeShown();
    void rejectShown();
    void undo();

    QWidget* card() const { return m_card; }
    QLabel* names() const { return m_names; }
    QLabel* more() const { return m_more; }
    QWidget* undoRow() const { return m_undoRow; }

private:
    void render();

    KnowledgeCenter& m_knowledge;
    std::function<std::shared_ptr<MemoryStore>()> m_store;
    HUDModel& m_hud;
    QWidget* m_card;
    QLabel* m_names;
    QLabel* m_reason;
    QLabel* m_more;
    QWidget* m_undoRow;
};

} // namespace kivro
