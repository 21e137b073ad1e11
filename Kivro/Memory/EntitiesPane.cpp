#include "Kivro/Memory/EntitiesPane.h"

#include "Kivro/Kit/ElidedLabel.h"
#include "Kivro/Kit/EmptyState.h"
#include "Kivro/Kit/Palette.h"
#include "Kivro/Kit/SymbolImage.h"
#include "Kivro/Memory/EntityCardView.h"
#include "Kivro/Memory/KnowledgeCenter.h"
#include "Kivro/Memory/MergeBanner.h"
#include "Kivro/Memory/NoticeLine.h"

#include "KivroCore/Support/RelativeDate.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace kivro {

EntityRow::EntityRow(const EntitySummary& entity, TimePoint now, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("entityRow"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(6, 2, 6, 2);
    column->setSpacing(2);
    auto* first = new QHBoxLayout;
    first->setSpacing(4);
    auto* name = new ElidedLabel(QString::fromStdString(entity.name), Palette::font(13, QFont::DemiBold),
                                 Palette::text(), this);
    name->setObjectName(QStringLiteral("name"));
    first->addWidget(name, 1);
    if (entity.pinned) {
        m_pin = new SymbolImage(QStringLiteral("pin.fill"), 9, Palette::textSecondary(), this);
        m_pin->setObjectName(QStringLiteral("pin"));
        first->addWidget(m_pin);
    }
    column->addLayout(first);
    if (const QString role = roleLine(entity); !role.isEmpty()) {
        m_role = new ElidedLabel(role, Palette::font(11.5), Palette::textSecondary(), this);
        m_role->setObjectName(QStringLiteral("role"));
        column->addWidget(m_role);
    }
    m_seen = new ElidedLabel(seenLine(entity, now), Palette::font(11), Palette::textMuted(), this);
    m_seen->setObjectName(QStringLiteral("seen"));
    column->addWidget(m_seen);
}

void EntityRow::setSelected(bool selected) {
    if (m_pin)
        m_pin->setColor(selected ? Palette::text() : Palette::textSecondary());
    if (m_role)
        m_role->setColor(selected ? Palette::text() : Palette::textSecondary());
    m_seen->setColor(selected ? Palette::text() : Palette::textMuted());
}

QString EntityRow::roleLine(const EntitySummary& entity) {
    QStringList parts;
    for (const auto& part : {entity.role, entity.org})
        if (part && !part->empty())
            parts << QString::fromStdString(*part);
    return parts.join(QStringLiteral(" \u00B7 "));
}

QString EntityRow::seenLine(const EntitySummary& entity, TimePoint now) {
    QStringList parts;
    if (entity.lastSeen)
        parts << QStringLiteral("Seen ") +
                     QString::fromStdString(dates::relativeNamed(*entity.lastSeen, now));
    if (!entity.apps.empty()) {
        QStringList apps;
        for (std::size_t i = 0; i < entity.apps.size() && i < 3; ++i)
            apps << QString::fromStdString(entity.apps[i]);
        parts << QStringLiteral("\u00B7 ") + apps.join(QStringLiteral(", "));
    }
    return parts.join(QLatin1Char(' '));
}

namespace {
// The symbol of the type's section in the window's sidebar.
QString symbolOf(EntityType type) {
    switch (type) {
    case EntityType::person:
        return QStringLiteral("person.2");
    case EntityType::project:
        return QStringLiteral("folder");
    case EntityType::org:
        return QStringLiteral("building.2");
    case EntityType::topic:
        return QStringLiteral("number");
    case EntityType::tool:
        break;
    }
    return QStringLiteral("folder");
}
} // namespace

EntitiesPane::EntitiesPane(EntityType type, std::function<std::shared_ptr<MemoryStore>()> store,
                           KnowledgeCenter& knowledge, HUDModel& hud, TodoCenter* todos, QWidget* parent)
    : QWidget(parent), m_type(type), m_store(std::move(store)), m_knowledge(knowledge), m_hud(hud),
      m_todos(todos) {
    setObjectName(QStringLiteral("entitiesPane"));
    const QString plural = QString::fromUtf8(title(type).data(), qsizetype(title(type).size())).toLower();
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_notice = new NoticeLine(QMargins(8, 8, 8, 0), this);
    outer->addWidget(m_notice);
    // The list beside the card; hidden whole while nothing is known, so the block below has the pane.
    m_body = new QWidget(this);
    auto* row = new QHBoxLayout(m_body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    outer->addWidget(m_body, 1);

    auto* left = new QWidget(m_body);
    left->setMinimumWidth(260);
    left->setMaximumWidth(380);
    auto* column = new QVBoxLayout(left);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (type == EntityType::person) {
        m_banner = new MergeBanner(knowledge, m_store, hud, left);
        column->addWidget(m_banner);
    }
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(8, 8, 8, 8);
    m_field = new QLineEdit(left);
    m_field->setObjectName(QStringLiteral("query"));
    m_field->setPlaceholderText(QStringLiteral("Search ") + plural);
    m_field->setClearButtonEnabled(true);
    bar->addWidget(m_field, 1);
    if (type == EntityType::person) {
        m_everyone = new QCheckBox(QStringLiteral("Everyone"), left);
        m_everyone->setObjectName(QStringLiteral("everyone"));
        m_everyone->setToolTip(QStringLiteral("Also show people seen only once in the last 30 days"));
        bar->addWidget(m_everyone);
        connect(m_everyone, &QCheckBox::toggled, this, &EntitiesPane::reloadIfNeeded);
    }
    column->addLayout(bar);
    auto* stack = new QGridLayout;
    m_list = new QListWidget(left);
    m_list->setObjectName(QStringLiteral("entities"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Rows take the list's width and end a long name or role in "…"; nothing scrolls sideways.
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    stack->addWidget(m_list, 0, 0);
    m_empty = new QLabel(left);
    m_empty->setObjectName(QStringLiteral("empty"));
    m_empty->setWordWrap(true);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setMargin(16);
    m_empty->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPalette pal = m_empty->palette();
    pal.setColor(QPalette::WindowText, Palette::textSecondary());
    m_empty->setPalette(pal);
    stack->addWidget(m_empty, 0, 0, Qt::AlignCenter);
    column->addLayout(stack, 1);
    row->addWidget(left, 3);

    m_right = new QWidget(m_body);
    m_right->setMinimumWidth(320);
    auto* rightLayout = new QVBoxLayout(m_right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    m_pick = new EmptyState(symbolOf(type), QStringLiteral("Pick one to see what Kivro knows"), QString(),
                            m_right);
    m_pick->setObjectName(QStringLiteral("pickOne"));
    rightLayout->addWidget(m_pick);
    row->addWidget(m_right, 5);

    // With nothing of the kind known at all, one block across the pane says what will come here.
    m_nothing = new EmptyState(symbolOf(type), QStringLiteral("No %1 yet").arg(plural),
                               QStringLiteral("They appear as Kivro sees them in chats and mail."), this);
    m_nothing->setObjectName(QStringLiteral("nothingYet"));
    m_nothing->hide();
    outer->addWidget(m_nothing, 1);
    if (m_everyone) {
        // The people seen only once are the one thing that can fill an empty list at once.
        connect(m_nothing->setAction(QStringLiteral("Show Everyone")), &QAbstractButton::clicked, this,
                [this] { m_everyone->setChecked(true); });
    }

    connect(m_field, &QLineEdit::textChanged, this, &EntitiesPane::reloadIfNeeded);
    connect(m_list, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        if (item)
            select(item->data(Qt::UserRole).toLongLong());
    });
    connect(m_list, &QListWidget::itemSelectionChanged, this, &EntitiesPane::showSelection);
    connect(&knowledge, &KnowledgeCenter::versionChanged, this, &EntitiesPane::reloadIfNeeded);
    reloadIfNeeded();
}

QString EntitiesPane::reloadKey() const {
    return QString::fromUtf8(toString(m_type).data(), qsizetype(toString(m_type).size())) + m_field->text() +
           ((m_everyone && m_everyone->isChecked()) ? QStringLiteral("true") : QStringLiteral("false")) +
           QString::number(m_knowledge.version());
}

void EntitiesPane::select(std::optional<std::int64_t> id) {
    if (id == m_selected && (m_card || !id))
        return;
    m_selected = id;
    // The old card writes its edits as it goes.
    delete m_card;
    m_card = nullptr;
    if (id) {
        m_card = new EntityCardView(
            *id, [this](std::int64_t other) { select(other); }, m_store, m_knowledge, m_hud, m_todos,
            m_right);
        connect(m_card, &EntityCardView::forgottenEntity, this, [this] {
            // Leave the forgotten card to the event loop: it is still running its own slot.
            if (m_card)
                m_card->deleteLater();
            m_card = nullptr;
            m_selected.reset();
            m_list->clearSelection();
            m_list->setCurrentItem(nullptr);
            showPick();
        });
        m_right->layout()->addWidget(m_card);
    }
    showPick();
    // Keep the list's highlight on the shown entity, or on none when it is not listed.
    const QSignalBlocker blocker(m_list);
    m_list->setCurrentItem(nullptr);
    for (int i = 0; id && i < m_list->count(); ++i)
        if (m_list->item(i)->data(Qt::UserRole).toLongLong() == *id)
            m_list->setCurrentRow(i);
    showSelection();
}

void EntitiesPane::showPick() {
    // Nothing to pick from an empty list.
    m_pick->setVisible(!m_card && !m_items.empty());
}

void EntitiesPane::showSelection() {
    for (int i = 0; i < m_list->count(); ++i)
        if (auto* row = qobject_cast<EntityRow*>(m_list->itemWidget(m_list->item(i))))
            row->setSelected(m_list->item(i)->isSelected());
}

void EntitiesPane::reloadIfNeeded() {
    const QString key = reloadKey();
    if (key == m_loadedKey)
        return;
    m_loadedKey = key;
    load();
}

void EntitiesPane::load() {
    m_items.clear();
    if (const auto store = m_store ? m_store() : nullptr) {
        try {
            m_items = store->knowledge().entities(m_type, m_field->text().toStdString(),
                                                  m_everyone && m_everyone->isChecked(), 200);
        } catch (const std::exception&) {
            m_items.clear();
        }
    }
    const QSignalBlocker blocker(m_list);
    m_list->clear();
    const TimePoint now = dates::now();
    for (const EntitySummary& entity : m_items) {
        auto* item = new QListWidgetItem(m_list);
        item->setData(Qt::UserRole, qlonglong(entity.id));
        auto* row = new EntityRow(entity, now, m_list);
        // No width of its own: a row is as wide as the list, whatever its lines would take.
        item->setSizeHint(QSize(0, row->sizeHint().height()));
        m_list->setItemWidget(item, row);
        if (m_selected && entity.id == *m_selected)
            m_list->setCurrentItem(item);
    }
    const bool nothingYet = m_items.empty() && m_field->text().isEmpty();
    m_empty->setText(QStringLiteral("No matches"));
    m_empty->setVisible(m_items.empty() && !nothingYet);
    m_body->setVisible(!nothingYet);
    m_nothing->setVisible(nothingYet);
    if (QAbstractButton* everyone = m_nothing->action())
        everyone->setVisible(m_everyone && !m_everyone->isChecked());
    showPick();
    showSelection();
}

} // namespace kivro
