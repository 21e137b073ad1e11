#include "Kivro/Memory/TodosPane.h"

#include "Kivro/Kit/ElidedLabel.h"
#include "Kivro/Kit/EmptyState.h"
#include "Kivro/Kit/Palette.h"
#include "Kivro/Kit/SymbolImage.h"
#include "Kivro/Kit/Symbols.h"
#include "Kivro/Memory/NoticeLine.h"
#include "Kivro/Memory/TodoCenter.h"
#include "Kivro/Memory/TodoRow.h"

#include "KivroCore/Support/RelativeDate.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace kivro {

namespace {
QLabel* sectionHeader(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("sectionHeader"));
    label->setTextFormat(Qt::PlainText);
    label->setFont(Palette::font(11, QFont::DemiBold));
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, Palette::textSecondary());
    label->setPalette(pal);
    label->setContentsMargins(0, 10, 0, 2);
    return label;
}
} // namespace

TodosPane::TodosPane(TodoCenter& todos, QWidget* parent) : QWidget(parent), m_todos(todos) {
    setObjectName(QStringLiteral("todosPane"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* toolbar = new QHBoxLayout;
    toolbar->setContentsMargins(16, 10, 16, 4);
    toolbar->addStretch(1);
    m_checkNow = new QToolButton(this);
    m_checkNow->setObjectName(QStringLiteral("checkNow"));
    m_checkNow->setText(QStringLiteral("Check Now"));
    m_checkNow->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_checkNow->setToolTip(QStringLiteral("Look for new to-dos in what Kivro saw recently"));
    // Starts the run and returns; the lists follow when the engine publishes them.
    connect(m_checkNow, &QToolButton::clicked, this, [this] { m_todos.extract(); });
    toolbar->addWidget(m_checkNow);
    column->addLayout(toolbar);
    m_notice = new NoticeLine(QMargins(16, 4, 16, 4), this);
    column->addWidget(m_notice);

    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->addWidget(m_scroll, 1);

    connect(&todos, &TodoCenter::openChanged, this, &TodosPane::rebuild);
    connect(&todos, &TodoCenter::maybeChanged, this, &TodosPane::rebuild);
    connect(&todos, &TodoCenter::autoDoneChanged, this, &TodosPane::rebuild);
    connect(&todos, &TodoCenter::extractingChanged, this, &TodosPane::updateCheckNow);
    connect(&todos, &TodoCenter::extractFailed, this, [this](const QString& reason) {
        m_notice->say(QStringLiteral("Couldn't check for to-dos: ") + reason);
    });
    updateCheckNow();
    rebuild();
}

void TodosPane::updateCheckNow() {
    const bool busy = m_todos.extracting();
    // A new run makes the last one's failure old news.
    if (busy)
        m_notice->clear();
    m_checkNow->setIcon(Symbols::tinted(
        busy ? QStringLiteral("hourglass") : QStringLiteral("arrow.clockwise"), 14, Palette::text()));
    m_checkNow->setEnabled(!busy);
}

void TodosPane::rebuild() {
    // A row's own action may be what triggered this: the old rows go after the current event.
    if (QWidget* old = m_scroll->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("todosContent"));
    auto* list = new QVBoxLayout(m_content);
    list->setContentsMargins(20, 0, 20, 16);
    list->setSpacing(8);

    if (m_todos.open().empty() && m_todos.maybe().empty() && m_todos.autoDone().empty()) {
        // Nothing at all: one block says what comes here; Check Now above fills it at once.
        auto* nothing = new EmptyState(QStringLiteral("checklist"), QStringLiteral("No to-dos yet"),
                                       QStringLiteral("Kivro suggests to-dos from your chats, mail and "
                                                      "unfinished checkouts, about every half hour."),
                                       m_content);
        nothing->setObjectName(QStringLiteral("nothingYet"));
        list->addWidget(nothing, 1);
        m_scroll->setWidget(m_content);
        m_content->setAutoFillBackground(false);
        return;
    }
    list->addWidget(sectionHeader(QStringLiteral("To do"), m_content));
    if (m_todos.open().empty()) {
        auto* empty =
            new QLabel(QStringLiteral("Nothing yet. Kivro suggests to-dos from your chats, mail and "
                                      "unfinished checkouts, about every half hour."),
                       m_content);
        empty->setObjectName(QStringLiteral("emptyOpen"));
        empty->setWordWrap(true);
        QPalette pal = empty->palette();
        pal.setColor(QPalette::WindowText, Palette::textSecondary());
        empty->setPalette(pal);
        list->addWidget(empty);
    }
    for (const MemoryTodo& todo : m_todos.open())
        list->addWidget(new TodoRow(todo, m_todos, m_content));

    if (!m_todos.maybe().empty()) {
        list->addWidget(sectionHeader(QStringLiteral("Maybe"), m_content));
        for (const MemoryTodo& todo : m_todos.maybe())
            list->addWidget(new TodoRow(todo, m_todos, m_content));
    }

    if (!m_todos.autoDone().empty()) {
        list->addWidget(sectionHeader(QStringLiteral("Ticked off automatically"), m_content));
        const TimePoint now = m_todos.now();
        for (const MemoryTodo& todo : m_todos.autoDone()) {
            auto* line = new QWidget(m_content);
            line->setObjectName(QStringLiteral("autoDoneLine"));
            auto* row = new QHBoxLayout(line);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(8);
            row->addWidget(
                new SymbolImage(QStringLiteral("checkmark.circle.fill"), 14, QColor(0x34, 0xC7, 0x59), line));
            row->addWidget(
                new ElidedLabel(QString::fromStdString(todo.title), Palette::font(12), Palette::text(), line),
                1);
            if (todo.resolvedAt) {
                auto* when =
                    new ElidedLabel(QString::fromStdString(dates::relativeNamed(*todo.resolvedAt, now)),
                                    Palette::font(11), Palette::textSecondary(), line);
                when->setObjectName(QStringLiteral("resolvedAt"));
                row->addWidget(when);
            }
            auto* undo = new QPushButton(QStringLiteral("Undo"), line);
            undo->setObjectName(QStringLiteral("undo"));
            const MemoryTodo copy = todo;
            connect(undo, &QPushButton::clicked, line,
                    [this, copy] { TodoRow::write(m_todos, TodoRow::restored(copy), this); });
            row->addWidget(undo);
            list->addWidget(line);
        }
    }
    list->addStretch(1);
    m_scroll->setWidget(m_content);
    m_content->setAutoFillBackground(false);
}

} // namespace kivro
