#include "Kivro/Memory/MemoryView.h"
#include "Kivro/Base/AppActions.h"

#include "Kivro/Base/SettingKeys.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Kit/EmptyState.h"
#include "Kivro/Kit/Symbols.h"
#include "Kivro/Memory/DigestCenter.h"
#include "Kivro/Memory/EntitiesPane.h"
#include "Kivro/Memory/KnowledgeCenter.h"
#include "Kivro/Memory/MemoryNav.h"
#include "Kivro/Memory/MemoryWindow.h"
#include "Kivro/Memory/SearchPane.h"
#include "Kivro/Memory/TimelinePane.h"
#include "Kivro/Memory/TodoCenter.h"
#include "Kivro/Memory/TodosPane.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kivro {

namespace {
constexpr int kSectionRole = Qt::UserRole + 1;

EntityType entityType(MemorySection section) {
    switch (section) {
    case MemorySection::people:
        return EntityType::person;
    case MemorySection::projects:
        return EntityType::project;
    case MemorySection::orgs:
        return EntityType::org;
    default:
        return EntityType::topic;
    }
}
} // namespace

MemoryView::MemoryView(Parts parts, QWidget* parent) : QWidget(parent), m_parts(std::move(parts)) {
    setObjectName(QStringLiteral("memoryView"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    m_sidebar = new QTreeWidget(this);
    m_sidebar->setObjectName(QStringLiteral("memorySidebar"));
    m_sidebar->setHeaderHidden(true);
    m_sidebar->setRootIsDecorated(false);
    m_sidebar->setIndentation(12);
    m_sidebar->setMinimumWidth(170);
    m_sidebar->setFrameShape(QFrame::NoFrame);
    m_sidebar->setIconSize(QSize(16, 16));
    m_sidebar->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A style sheet rebuilds the list's palette from the application's: the selection is named
    // here, or the platform's own colour would show.
    m_sidebar->setStyleSheet(
        QStringLiteral("QTreeWidget { background: #161719; color: #EDEEF0; padding-top: 8px; "
                       "selection-background-color: %1; selection-color: #EDEEF0; }"
                       "QTreeWidget::item { height: 26px; }")
            .arg(MemoryWindow::selectionColour().name()));
    const QColor tint(0xA6, 0xF2, 0x5C);
    QTreeWidgetItem* group = nullptr;
    for (const MemorySection section : kMemorySections) {
        const MemorySectionInfo about = info(section);
        QTreeWidgetItem* parentItem = nullptr;
        if (!about.group.isEmpty()) {
            if (!group) {
                group = new QTreeWidgetItem(m_sidebar, QStringList{about.group});
                group->setFlags(Qt::ItemIsEnabled);
                QFont font = m_sidebar->font();
                font.setPointSizeF(font.pointSizeF() * 0.85);
                font.setBold(true);
                group->setFont(0, font);
                group->setForeground(0, QColor(0x9A, 0x9F, 0xA8));
            }
            parentItem = group;
        }
        auto* item = parentItem ? new QTreeWidgetItem(parentItem, QStringList{about.title})
                                : new QTreeWidgetItem(m_sidebar, QStringList{about.title});
        item->setIcon(0, Symbols::tinted(about.symbol, 16, tint));
        item->setData(0, kSectionRole, static_cast<int>(section));
    }
    m_sidebar->expandAll();
    m_sidebar->setItemsExpandable(false);
    row->addWidget(m_sidebar);
    m_sidebar->setFixedWidth(190);

    auto* detail = new QWidget(this);
    detail->setObjectName(QStringLiteral("memoryDetail"));
    detail->setMinimumSize(520, 440);
    m_detailLayout = new QVBoxLayout(detail);
    m_detailLayout->setContentsMargins(0, 0, 0, 0);
    row->addWidget(detail, 1);

    connect(m_sidebar, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
        if (!current || !current->data(0, kSectionRole).isValid())
            return;
        setSelection(static_cast<MemorySection>(current->data(0, kSectionRole).toInt()));
    });
    // A pane chosen by a click, or from elsewhere in the app, takes the keyboard where it has a
    // field to type into; arrowing through the list leaves the keyboard in the list.
    const auto chosen = [this](QTreeWidgetItem* item) {
        if (item && item->data(0, kSectionRole).isValid())
            focusPane();
    };
    connect(m_sidebar, &QTreeWidget::itemClicked, this, chosen);
    connect(m_sidebar, &QTreeWidget::itemActivated, this, chosen);
    connect(&m_parts.nav, &MemoryNav::sectionChanged, this, [this](MemorySection section) {
        setSelection(section);
        focusPane();
    });
    m_parts.settings.watch(Keys::memoryEnabled, this, [this] { refreshDetail(); });
    setSelection(m_selection);
}

QTreeWidgetItem* MemoryView::item(MemorySection section) const {
    for (QTreeWidgetItemIterator it(m_sidebar); *it; ++it) {
        const QVariant tag = (*it)->data(0, kSectionRole);
        if (tag.isValid() && tag.toInt() == static_cast<int>(section))
            return *it;
    }
    return nullptr;
}

void MemoryView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_synced) {
        m_synced = true;
        setSelection(m_parts.nav.section());
    }
    refreshDetail();
}

void MemoryView::setSelection(std::optional<MemorySection> section) {
    m_selection = section;
    {
        const QSignalBlocker block(m_sidebar);
        m_sidebar->setCurrentItem(section ? item(*section) : nullptr);
    }
    refreshDetail();
}

void MemoryView::focusPane() {
    if (m_pane && m_pane->focusProxy())
        m_pane->setFocus(Qt::OtherFocusReason);
}

void MemoryView::refreshDetail() {
    const bool enabled = m_parts.settings.value(Keys::memoryEnabled);
    const MemorySection section = m_selection.value_or(MemorySection::todos);
    if (m_pane && m_shownEnabled == enabled && (!enabled || m_shownSection == section))
        return;
    if (m_pane) {
        m_pane->hide();
        m_pane->deleteLater();
    }
    m_pane = enabled ? makePane(section) : makeOffState();
    m_shownEnabled = enabled;
    m_shownSection = section;
    m_detailLayout->addWidget(m_pane);
}

QWidget* MemoryView::makePane(MemorySection section) {
    QWidget* host = m_detailLayout->parentWidget();
    switch (section) {
    case MemorySection::todos:
        return new TodosPane(m_parts.todos, host);
    case MemorySection::search:
        return new SearchPane(m_parts.search, host);
    case MemorySection::people:
    case MemorySection::projects:
    case MemorySection::orgs:
    case MemorySection::topics:
        return new EntitiesPane(entityType(section), m_parts.store, m_parts.knowledge, m_parts.hud,
                                &m_parts.todos, host);
    case MemorySection::timeline:
        return new TimelinePane(m_parts.digests, m_parts.timeline, host);
    }
    return new TodosPane(m_parts.todos, host);
}

QWidget* MemoryView::makeOffState() {
    auto* state =
        new EmptyState(QStringLiteral("brain"), QStringLiteral("Memory is off"),
                       QStringLiteral("Turn it on in Settings → Memory. Kivro reads the text in the apps "
                                      "you use, never screenshots, and keeps it on this computer."),
                       m_detailLayout->parentWidget());
    state->setObjectName(QStringLiteral("memoryOff"));
    QAbstractButton* open = state->setAction(QStringLiteral("Open Settings"));
    open->setObjectName(QStringLiteral("openSettings"));
    connect(open, &QAbstractButton::clicked, state, [&actions = m_parts.actions] {
        if (actions.showSettings)
            actions.showSettings(SettingsPlace::memory);
    });
    return state;
}

} // namespace kivro
