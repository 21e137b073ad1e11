#include "Kivro/Memory/TodoCard.h"

#include "Kivro/Kit/ElidedLabel.h"
#include "Kivro/Kit/Palette.h"
#include "Kivro/Kit/SymbolImage.h"
#include "Kivro/Kit/Well.h"
#include "Kivro/Memory/TodoCenter.h"
#include "Kivro/Memory/TodoRow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kivro {

namespace {

QPushButton* plainButton(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setFlat(true);
    button->setFont(font);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(
        QStringLiteral("QPushButton { border: none; background: transparent; padding: 0; color: %1; }")
            .arg(color.name()));
    return button;
}
} // namespace

TodoCard::TodoCard(TodoCenter& todos, std::function<void()> showAll, QWidget* parent)
    : QWidget(parent), m_todos(todos), m_showAll(std::move(showAll)) {
    setObjectName(QStringLiteral("todoCard"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(8);
    connect(&todos, &TodoCenter::openChanged, this, &TodoCard::rebuild);
    connect(&todos, &TodoCenter::autoDoneChanged, this, &TodoCard::rebuild);
    rebuild();
}

std::optional<MemoryTodo> TodoCard::undoable(const std::vector<MemoryTodo>& autoDone, TimePoint now) {
    if (autoDone.empty() || !autoDone.front().resolvedAt)
        return std::nullopt;
    if (std::chrono::duration<double>(now - *autoDone.front().resolvedAt).count() >= 3600)
        return std::nullopt;
    return autoDone.front();
}

QString TodoCard::headerTitle(std::size_t openCount) {
    return openCount < 3 ? QStringLiteral("All") : QStringLiteral("%1 more").arg(openCount - 2);
}

void TodoCard::rebuild() {
    // A row's own action may be what triggered this: the old widgets go after the current event.
    for (QWidget* old : {m_undoLine, m_card}) {
        if (old) {
            old->hide();
            old->deleteLater();
        }
    }
    m_undoLine = nullptr;
    m_card = nullptr;
    m_header = nullptr;

    if (const auto todo = undoable(m_todos.autoDone(), m_todos.now())) {
        auto* line = new Well(10, this);
        line->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        line->setObjectName(QStringLiteral("undoLine"));
        line->setFixedHeight(26);
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(10, 0, 10, 0);
        row->setSpacing(8);
        row->addWidget(new SymbolImage(QStringLiteral("checkmark.circle.fill"), 12, Palette::accent(), line));
        auto* text = new ElidedLabel(QStringLiteral("Done: ") + QString::fromStdString(todo->title),
                                     Palette::font(11.5), Palette::textSecondary(), line);
        text->setObjectName(QStringLiteral("undoText"));
        row->addWidget(text, 1);
        row->addSpacing(4);
        auto* undo = plainButton(QStringLiteral("Undo"), Palette::font(11, QFont::DemiBold),
                                 Palette::textSecondary(), line);
        undo->setObjectName(QStringLiteral("undo"));
        const MemoryTodo copy = *todo;
        connect(undo, &QPushButton::clicked, line,
                [this, copy] { TodoRow::write(m_todos, TodoRow::restored(copy), this); });
        row->addWidget(undo);
        m_column->addWidget(line);
        m_undoLine = line;
    }

    const auto& open = m_todos.open();
    if (!open.empty()) {
        auto* card = new Well(12, this);
        card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        card->setObjectName(QStringLiteral("card"));
        auto* column = new QVBoxLayout(card);
        column->setContentsMargins(10, 10, 10, 10);
        column->setSpacing(6);
        auto* header = new QHBoxLayout;
        header->setSpacing(4);
        header->addWidget(new SymbolImage(QStringLiteral("checklist"), 11, Palette::accent(), card));
        auto* title = new QLabel(QStringLiteral("To do"), card);
        title->setFont(Palette::font(11, QFont::DemiBold));
        QPalette pal = title->palette();
        pal.setColor(QPalette::WindowText, Palette::accent());
        title->setPalette(pal);
        header->addWidget(title);
        header->addStretch(1);
        m_header = plainButton(headerTitle(open.size()), Palette::font(10.5), Palette::textMuted(), card);
        m_header->setObjectName(QStringLiteral("showAll"));
        connect(m_header, &QPushButton::clicked, this, [this] {
            if (m_showAll)
                m_showAll();
        });
        header->addWidget(m_header);
        column->addLayout(header);
        for (std::size_t i = 0; i < open.size() && i < 2; ++i)
            column->addWidget(new TodoRow(open[i], m_todos, card));
        m_column->addWidget(card);
        m_card = card;
    }
    setVisible(m_undoLine || m_card);
}

} // namespace kivro
