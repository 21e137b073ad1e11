#include "Kivro/Memory/TodoRow.h"

#include "Kivro/Kit/ElidedLabel.h"
#include "Kivro/Kit/Palette.h"
#include "Kivro/Kit/Symbols.h"
#include "Kivro/Memory/NoticeLine.h"
#include "Kivro/Memory/TodoCenter.h"

#include "KivroCore/Support/DueDate.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

namespace kivro {

namespace {
QToolButton* symbolButton(const QString& symbol, double size, const QColor& color, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(Symbols::tinted(symbol, size, color));
    button->setIconSize(QSize(int(size) + 2, int(size) + 2));
    button->setStyleSheet(
        QStringLiteral("QToolButton { border: none; background: transparent; padding: 1px; }"
                       "QToolButton::menu-indicator { image: none; width: 0; }"));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}
} // namespace

TodoRow::TodoRow(const MemoryTodo& todo, TodoCenter& todos, QWidget* parent)
    : QWidget(parent), m_todo(todo), m_todos(todos) {
    setObjectName(QStringLiteral("todoRow"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);

    m_done = symbolButton(QStringLiteral("circle"), 13, Palette::textSecondary(), this);
    m_done->setToolTip(QStringLiteral("Done"));
    m_done->setAccessibleName(QStringLiteral("Done"));
    connect(m_done, &QToolButton::clicked, this, [this] { markDone(); });
    row->addWidget(m_done, 0, Qt::AlignTop);

    auto* column = new QVBoxLayout;
    column->setSpacing(1);
    column->setContentsMargins(0, 0, 0, 0);
    auto* title = new ElidedLabel(QString::fromStdString(todo.title), Palette::font(12, QFont::DemiBold),
                                  Palette::text(), this);
    title->setObjectName(QStringLiteral("title"));
    column->addWidget(title);
    if (!todo.reason.empty()) {
        auto* reason = new ElidedLabel(QString::fromStdString(todo.reason), Palette::font(11),
                                       Palette::textSecondary(), this);
        reason->setObjectName(QStringLiteral("reason"));
        column->addWidget(reason);
    }
    auto* sourceLine = new ElidedLabel(source(todo, todos.now(), todos.calendar()), Palette::font(10.5),
                                       Palette::textMuted(), this);
    sourceLine->setObjectName(QStringLiteral("source"));
    column->addWidget(sourceLine);
    row->addLayout(column, 1);
    row->addSpacing(4);

    auto* more = symbolButton(QStringLiteral("ellipsis"), 11, Palette::textTertiary(), this);
    more->setObjectName(QStringLiteral("more"));
    more->setAccessibleName(QStringLiteral("More"));
    more->setPopupMode(QToolButton::InstantPopup);
    m_menu = new QMenu(more);
    if (todo.status == MemoryTodo::Status::suggested)
        m_menu->addAction(QStringLiteral("Keep as a To-do"), this, [this] { keep(); });
    m_menu->addAction(QStringLiteral("Snooze Until Tomorrow"), this, [this] { snooze(); });
    m_menu->addSeparator();
    m_menu->addAction(QStringLiteral("Not a To-do"), this, [this] { dismiss("not_a_todo"); });
    m_menu->addAction(QStringLiteral("Already Done"), this, [this] { dismiss("already_done"); });
    // An app name is outside text: no mnemonic may come from it.
    QString app = QString::fromStdString(todo.sourceApp);
    app.replace(QLatin1Char('&'), QStringLiteral("&&"));
    m_menu->addAction(QStringLiteral("Never Suggest from ") + oneLine(app), this, [this] { neverSuggest(); });
    more->setMenu(m_menu);
    row->addWidget(more, 0, Qt::AlignTop);
}

QString TodoRow::source(const MemoryTodo& todo, TimePoint now, const Calendar& calendar) {
    QStringList parts{QString::fromStdString(todo.sourceApp)};
    if (todo.chat)
        parts << QString::fromStdString(*todo.chat);
    else if (todo.domain)
        parts << QString::fromStdString(*todo.domain);
    if (todo.due)
        parts << QStringLiteral("due ") +
                     QString::fromStdString(dueDate::relativeNamed(*todo.due, now, calendar));
    return parts.join(QStringLiteral(" \u00B7 "));
}

QString TodoRow::shortTitle(const MemoryTodo& todo) {
    const QString title = oneLine(QString::fromStdString(todo.title));
    return title.size() > kShortTitle ? title.left(kShortTitle) + QStringLiteral("…") : title;
}

void TodoRow::write(TodoCenter& todos, const MemoryTodo& todo, const QWidget* where) {
    if (const auto store = todos.store()) {
        try {
            store->knowledge().updateTodo(todo);
        } catch (const std::exception& error) {
            // The reload shows what is stored, so the row stays as it was; the notice says why.
            NoticeLine::report(where, QStringLiteral("“%1” wasn't saved").arg(shortTitle(todo)),
                               QString::fromUtf8(error.what()), todos.hud());
        }
    }
    todos.reload();
}

MemoryTodo TodoRow::restored(MemoryTodo todo) {
    todo.status = todo.previousStatus.value_or(MemoryTodo::Status::suggested);
    todo.resolvedAt.reset();
    todo.resolvedBy.reset();
    return todo;
}

void TodoRow::apply(const std::function<void(MemoryTodo&)>& change) {
    MemoryTodo copy = m_todo;
    change(copy);
    // The reload may rebuild (and delete) this row: nothing touches `this` afterwards.
    write(m_todos, copy, this);
}

void TodoRow::markDone() {
    const TimePoint now = m_todos.now();
    apply([now](MemoryTodo& t) {
        t.status = MemoryTodo::Status::done;
        t.resolvedAt = now;
        t.resolvedBy = "user";
    });
}

void TodoRow::keep() {
    apply([](MemoryTodo& t) { t.status = MemoryTodo::Status::confirmed; });
}

void TodoRow::snooze() {
    const TimePoint now = m_todos.now();
    const Calendar calendar = m_todos.calendar();
    // 09:00 of the next calendar day on an ordinary day: the day's start plus nine hours.
    const TimePoint until =
        calendar.startOfDay(now + std::chrono::seconds(86'400)) + std::chrono::seconds(32'400);
    apply([until](MemoryTodo& t) {
        t.previousStatus = t.status;
        t.status = MemoryTodo::Status::snoozed;
        t.snoozedUntil = until;
    });
}

void TodoRow::dismiss(const std::string& reason) {
    apply([&reason](MemoryTodo& t) {
        t.status = MemoryTodo::Status::dismissed;
        t.dismissReason = reason;
    });
}

void TodoRow::neverSuggest() {
    const std::string app = m_todo.sourceApp;
    if (const auto failure = m_todos.neverSuggest(app))
        NoticeLine::report(this,
                           QStringLiteral("The suggestions from %1 weren't all dismissed")
                               .arg(oneLine(QString::fromStdString(app))),
                           QString::fromStdString(*failure), m_todos.hud());
}

} // namespace kivro
