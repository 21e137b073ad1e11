#include "Kivro/Memory/MergeBanner.h"

#include "Kivro/Kit/Caption.h"
#include "Kivro/Kit/Palette.h"
#include "Kivro/Kit/SymbolImage.h"
#include "Kivro/Memory/KnowledgeCenter.h"
#include "Kivro/Memory/NoticeLine.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kivro {

namespace {} // namespace

MergeBanner::MergeBanner(KnowledgeCenter& knowledge, std::function<std::shared_ptr<MemoryStore>()> store,
                         HUDModel& hud, QWidget* parent)
    : QWidget(parent), m_knowledge(knowledge), m_store(std::move(store)), m_hud(hud) {
    setObjectName(QStringLiteral("mergeBanner"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* outer = new QVBoxLayout;
    outer->setContentsMargins(8, 8, 8, 0);
    m_card = new QWidget(this);
    m_card->setObjectName(QStringLiteral("mergeCard"));
    m_card->setAttribute(Qt::WA_StyledBackground);
    m_card->setStyleSheet(
        QStringLiteral("#mergeCard { background: rgba(166, 242, 92, 36); border-radius: 10px; }"));
    auto* lines = new QVBoxLayout(m_card);
    lines->setContentsMargins(10, 10, 10, 10);
    lines->setSpacing(6);
    auto* title = new QHBoxLayout;
    title->setSpacing(6);
    title->addWidget(
        new SymbolImage(QStringLiteral("person.2.badge.gearshape"), 14, Palette::text(), m_card));
    title->addWidget(makePlainLabel(QStringLiteral("Same person?"), Palette::font(13, QFont::Bold),
                                    Palette::text(), m_card));
    title->addStretch(1);
    lines->addLayout(title);
    m_names = makePlainLabel({}, Palette::font(13), Palette::text(), m_card);
    m_names->setObjectName(QStringLiteral("names"));
    m_names->setWordWrap(true);
    lines->addWidget(m_names);
    m_reason = makePlainLabel({}, Palette::font(11), Palette::textSecondary(), m_card);
    m_reason->setObjectName(QStringLiteral("reason"));
    m_reason->setWordWrap(true);
    lines->addWidget(m_reason);
    auto* buttons = new QHBoxLayout;
    auto* merge = new QPushButton(QStringLiteral("Merge"), m_card);
    merge->setObjectName(QStringLiteral("merge"));
    auto* reject = new QPushButton(QStringLiteral("Not the Same"), m_card);
    reject->setObjectName(QStringLiteral("reject"));
    buttons->addWidget(merge);
    buttons->addWidget(reject);
    buttons->addStretch(1);
    m_more = makePlainLabel({}, Palette::font(11), Palette::textSecondary(), m_card);
    m_more->setObjectName(QStringLiteral("more"));
    buttons->addWidget(m_more);
    lines->addLayout(buttons);
    outer->addWidget(m_card);
    column->addLayout(outer);

    m_undoRow = new QWidget(this);
    m_undoRow->setObjectName(QStringLiteral("undoRow"));
    auto* undoLine = new QHBoxLayout(m_undoRow);
    undoLine->setContentsMargins(10, 4, 10, 0);
    undoLine->addWidget(
        makePlainLabel(QStringLiteral("Merged."), Palette::font(11), Palette::textSecondary(), m_undoRow));
    auto* undoButton = new QPushButton(QStringLiteral("Undo"), m_undoRow);
    undoButton->setObjectName(QStringLiteral("undo"));
    undoButton->setFlat(true);
    undoButton->setCursor(Qt::PointingHandCursor);
    undoButton->setFont(Palette::font(11));
    undoButton->setStyleSheet(QStringLiteral("QPushButton { color: #A6F25C; border: none; padding: 0; }"));
    undoLine->addWidget(undoButton);
    undoLine->addStretch(1);
    column->addWidget(m_undoRow);

    connect(merge, &QPushButton::clicked, this, &MergeBanner::mergeShown);
    connect(reject, &QPushButton::clicked, this, &MergeBanner::rejectShown);
    connect(undoButton, &QPushButton::clicked, this, &MergeBanner::undo);
    connect(&knowledge, &KnowledgeCenter::suggestionsChanged, this, &MergeBanner::render);
    connect(&knowledge, &KnowledgeCenter::lastMergeChanged, this, &MergeBanner::render);
    render();
}

void MergeBanner::render() {
    const auto& suggestions = m_knowledge.suggestions();
    m_card->setVisible(!suggestions.empty());
    if (!suggestions.empty()) {
        const MergeSuggestion& first = suggestions.front();
        m_names->setText(QString::fromStdString(first.a.name) + QStringLiteral(" and ") +
                         QString::fromStdString(first.b.name));
        m_reason->setText(QString::fromStdString(first.reason));
        m_more->setText(suggestions.size() >= 2
                            ? QString::number(suggestions.size() - 1) + QStringLiteral(" more")
                            : QString());
        m_more->setVisible(suggestions.size() >= 2);
    }
    m_undoRow->setVisible(m_knowledge.lastMerge().has_value());
    setVisible(!suggestions.empty() || m_knowledge.lastMerge().has_value());
}

void MergeBanner::mergeShown() {
    if (m_knowledge.suggestions().empty())
        return;
    const MergeSuggestion shown = m_knowledge.suggestions().front();
    if (const auto failure = m_knowledge.merge(shown))
        NoticeLine::report(
            this,
            QStringLiteral("%1 and %2 weren't merged")
                .arg(QString::fromStdString(shown.a.name), QString::fromStdString(shown.b.name)),
            QString::fromStdString(*failure), &m_hud);
}

void MergeBanner::rejectShown() {
    if (m_knowledge.suggestions().empty())
        return;
    const MergeSuggestion shown = m_knowledge.suggestions().front();
    if (const auto store = m_store ? m_store() : nullptr) {
        try {
            store->knowledge().rejectMerge(shown.a.id, shown.b.id);
        } catch (const std::exception& error) {
            NoticeLine::report(
                this,
                QStringLiteral("“Not the Same” wasn't saved for %1 and %2")
                    .arg(QString::fromStdString(shown.a.name), QString::fromStdString(shown.b.name)),
                QString::fromUtf8(error.what()), &m_hud);
        }
    }
    m_knowledge.refresh();
}

void MergeBanner::undo() {
    if (const auto failure = m_knowledge.undoLastMerge())
        NoticeLine::report(this, QStringLiteral("The merge wasn't undone"), QString::fromStdString(*failure),
                           &m_hud);
}

} // namespace kivro
