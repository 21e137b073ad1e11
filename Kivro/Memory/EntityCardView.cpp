#include "Kivro/Memory/EntityCardView.h"

#include "Kivro/Base/CoreText.h"
#include "Kivro/Kit/Caption.h"
#include "Kivro/Kit/ElidedLabel.h"
#include "Kivro/Kit/Palette.h"
#include "Kivro/Kit/SymbolImage.h"
#include "Kivro/Kit/Symbols.h"
#include "Kivro/Memory/KnowledgeCenter.h"
#include "Kivro/Memory/MemoryWindow.h"
#include "Kivro/Memory/NoticeLine.h"
#include "Kivro/Memory/TodoCenter.h"
#include "Kivro/Memory/TodoRow.h"

#include "KivroCore/Memory/Knowledge/EntityRules.h"
#include "KivroCore/Memory/Recall/RecallFormat.h"
#include "KivroCore/Memory/Recall/RecallText.h"
#include "KivroCore/Support/RelativeDate.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kivro {

namespace {

// A symbol followed by a text, the way the card's info lines read.
QWidget* symbolLine(const QString& symbol, QLabel* text, QWidget* parent) {
    auto* line = new QWidget(parent);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(new SymbolImage(symbol, 12, Palette::textSecondary(), line), 0, Qt::AlignTop);
    text->setParent(line);
    row->addWidget(text, 1);
    return line;
}

QString mentionsLine(int mentions) {
    return mentions == 1 ? QStringLiteral("1 mention in the last 30 days")
                         : QStringLiteral("%1 mentions in the last 30 days").arg(mentions);
}

// Its items left to right, a new line wherever the next one would pass the right edge; an item wider
// than a whole line is given the line's width.
class FlowLayout final : public QLayout {
public:
    FlowLayout(QWidget* parent, int spacing) : QLayout(parent), m_gap(spacing) {
        setContentsMargins(0, 0, 0, 0);
    }
    ~FlowLayout() override {
        while (QLayoutItem* item = takeAt(0))
            delete item;
    }

    void addItem(QLayoutItem* item) override { m_items.append(item); }
    int count() const override { return static_cast<int>(m_items.size()); }
    QLayoutItem* itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem* takeAt(int index) override {
        return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
    }
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    void setGeometry(const QRect& rect) override {
        QLayout::setGeometry(rect);
        arrange(rect, true);
    }
    QSize sizeHint() const override { return minimumSize(); }
    QSize minimumSize() const override {
        // Any width will do: the widest item shrinks to the line.
        int height = 0;
        for (const QLayoutItem* item : m_items)
            height = std::max(height, item->minimumSize().height());
        return {0, height};
    }

private:
    int arrange(const QRect& rect, bool place) const {
        int x = rect.x(), y = rect.y(), line = 0;
        for (QLayoutItem* item : m_items) {
            QSize size = item->sizeHint();
            size.setWidth(std::min(size.width(), std::max(rect.width(), 1)));
            if (x > rect.x() && x + size.width() > rect.x() + rect.width()) {
                x = rect.x();
                y += line + m_gap;
                line = 0;
            }
            if (place)
                item->setGeometry(QRect(QPoint(x, y), size));
            x += size.width() + m_gap;
            line = std::max(line, size.height());
        }
        return y + line - rect.y();
    }

    QList<QLayoutItem*> m_items;
    int m_gap;
};

// A chip whose title ends in "…" when the button is narrower than the title wants.
class ChipButton final : public QPushButton {
public:
    ChipButton(const QString& title, QWidget* parent) : QPushButton(title, parent) {}

protected:
    void resizeEvent(QResizeEvent* event) override {
        QPushButton::resizeEvent(event);
        setToolTip(width() < sizeHint().width() ? text() : QString());
    }
    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        const int room = width() - (sizeHint().width() - fontMetrics().horizontalAdvance(text()));
        option.text = fontMetrics().elidedText(text(), Qt::ElideRight, std::max(room, 0));
        painter.drawControl(QStyle::CE_PushButton, option);
    }
};

} // namespace

// ---- RelatedGraph ----

RelatedGraph::RelatedGraph(QString center, std::vector<std::pair<QString, QString>> related, QWidget* parent)
    : QWidget(parent), m_center(std::move(center)), m_related(std::move(related)) {
    setObjectName(QStringLiteral("relatedGraph"));
    setFixedHeight(170);
    setMinimumWidth(200);
}

std::vector<QPointF> RelatedGraph::points(QSizeF size, std::size_t related) {
    const std::size_t n = std::min<std::size_t>(related, kMaxPoints);
    const double cx = size.width() / 2, cy = size.height() / 2;
    const double r = 0.38 * std::min(size.width(), size.height());
    std::vector<QPointF> out;
    for (std::size_t i = 0; i < n; ++i) {
        const double a = double(i) / double(n) * 2 * std::numbers::pi - std::numbers::pi / 2;
        out.emplace_back(cx + std::cos(a) * r * 1.4, cy + std::sin(a) * r);
    }
    return out;
}

QColor RelatedGraph::colour(const QString& kind) {
    if (kind == QLatin1String("works_at"))
        return QColor(0xFF, 0x9F, 0x0A);
    if (kind == QLatin1String("member_of"))
        return QColor(0x30, 0xB0, 0xC7);
    if (kind == QLatin1String("talks_with"))
        return QColor(0x0A, 0x84, 0xFF);
    return QColor(0xBF, 0x5A, 0xF2);
}

namespace {
// The width a related entity's name may take, and the centre's.
constexpr double kNameWidth = 120;
constexpr double kCentreWidth = 180;
// Between a dot and its name, and around a name where no connector is drawn.
constexpr double kNameGap = 2;
constexpr double kNameRoom = 2;

QFont relatedFont() {
    return Palette::font(10);
}
QFont centreFont() {
    return Palette::font(11, QFont::DemiBold);
}
} // namespace

RelatedGraph::Name RelatedGraph::place(const QString& text, const QFont& font, double width, double middleX,
                                       double top, QSizeF canvas) {
    const QFontMetricsF metrics(font);
    width = std::min(width, canvas.width());
    const QString shown = metrics.elidedText(oneLine(text), Qt::ElideRight, width);
    const double left = std::clamp(middleX - width / 2, 0.0, canvas.width() - width);
    top = std::clamp(top, 0.0, std::max(canvas.height() - metrics.height(), 0.0));
    const QRectF box(left, top, width, metrics.height());
    // What the letters cover, as drawn centred in the box.
    const double inked = std::min(metrics.horizontalAdvance(shown), width);
    return {shown, box, QRectF(box.center().x() - inked / 2, top, inked, box.height())};
}

std::vector<RelatedGraph::Name> RelatedGraph::names() const {
    const QSizeF canvas = size();
    const QPointF centre(canvas.width() / 2, canvas.height() / 2);
    const std::vector<QPointF> dots = points(canvas, m_related.size());
    const double lineHeight = QFontMetricsF(relatedFont()).height();
    const double centreTop = centre.y() + kCentreDot + kNameGap;
    std::vector<Name> out;
    out.reserve(dots.size() + 1);
    // The centre's name sits under its dot; a name goes on the side of its dot away from the centre,
    // so its own connector never reaches it, and above a dot beside the centre, clear of the
    // centre's name.
    for (std::size_t i = 0; i < dots.size(); ++i) {
        const QPointF dot = dots[i];
        const bool below = dot.y() - kDot > centreTop + QFontMetricsF(centreFont()).height();
        const double top = below ? dot.y() + kDot + kNameGap : dot.y() - kDot - kNameGap - lineHeight;
        out.push_back(place(m_related[i].first, relatedFont(), kNameWidth, dot.x(), top, canvas));
    }
    out.insert(out.begin(), place(m_center, centreFont(), kCentreWidth, centre.x(), centreTop, canvas));
    return out;
}

void RelatedGraph::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(width() / 2.0, height() / 2.0);
    const std::vector<QPointF> dots = points(size(), m_related.size());
    const std::vector<Name> shown = names();

    // The connectors pass behind the names: none is drawn through a letter.
    QPainterPath open;
    open.addRect(QRectF(rect()));
    for (const Name& name : shown) {
        QPainterPath letters;
        letters.addRect(name.inked.adjusted(-kNameRoom, -kNameRoom, kNameRoom, kNameRoom));
        open = open.subtracted(letters);
    }
    QColor line = Palette::textSecondary();
    line.setAlphaF(0.35);
    painter.save();
    painter.setClipPath(open);
    painter.setPen(QPen(line, 1));
    for (const QPointF& dot : dots)
        painter.drawLine(centre, dot);
    painter.restore();

    painter.setPen(Qt::NoPen);
    for (std::size_t i = 0; i < dots.size(); ++i) {
        painter.setBrush(colour(m_related[i].second));
        painter.drawEllipse(dots[i], kDot, kDot);
    }
    painter.setBrush(Palette::accent());
    painter.drawEllipse(centre, kCentreDot, kCentreDot);

    painter.setPen(Palette::text());
    painter.setFont(centreFont());
    painter.drawText(shown.front().box, Qt::AlignCenter | Qt::TextSingleLine, shown.front().text);
    painter.setPen(Palette::textSecondary());
    painter.setFont(relatedFont());
    for (std::size_t i = 1; i < shown.size(); ++i)
        painter.drawText(shown[i].box, Qt::AlignCenter | Qt::TextSingleLine, shown[i].text);
}

// ---- FlowChips ----

FlowChips::FlowChips(const std::vector<std::pair<std::int64_t, QString>>& items,
                     std::function<void(std::int64_t)> action, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("flowChips"));
    auto* flow = new FlowLayout(this, 6);
    for (const auto& [id, name] : items) {
        auto* chip = new ChipButton(name, this);
        chip->setObjectName(QStringLiteral("chip"));
        chip->setFont(Palette::font(11));
        // Opening another entity replaces the card holding this chip: let the click finish first.
        connect(
            chip, &QPushButton::clicked, this,
            [action, id = id] {
                if (action)
                    action(id);
            },
            Qt::QueuedConnection);
        flow->addWidget(chip);
    }
}

std::vector<QPushButton*> FlowChips::chips() const {
    std::vector<QPushButton*> out;
    for (QPushButton* chip : findChildren<QPushButton*>(QStringLiteral("chip")))
        out.push_back(chip);
    return out;
}

// ---- EntityCardView ----

EntityCardView::EntityCardView(std::int64_t id, std::function<void(std::int64_t)> open,
                               std::function<std::shared_ptr<MemoryStore>()> store,
                               KnowledgeCenter& knowledge, HUDModel& hud, TodoCenter* todos, QWidget* parent)
    : QScrollArea(parent), m_id(id), m_open(std::move(open)), m_store(std::move(store)),
      m_knowledge(knowledge), m_hud(hud), m_todos(todos) {
    setObjectName(QStringLiteral("entityCard"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (m_todos)
        connect(m_todos, &TodoCenter::openChanged, this, &EntityCardView::fillTodos);
    load();
}

EntityCardView::~EntityCardView() {
    save();
}

void EntityCardView::hideEvent(QHideEvent* event) {
    QScrollArea::hideEvent(event);
    save();
}

QString EntityCardView::aliasLine(const EntityDetail& detail) {
    if (detail.aliases.size() < 2)
        return {};
    QStringList others;
    for (const std::string& alias : detail.aliases)
        if (alias != detail.summary.name && others.size() < 4)
            others << qs(alias);
    return others.isEmpty() ? QString() : QStringLiteral("Also ") + others.join(QStringLiteral(", "));
}

QString EntityCardView::factKey(const std::string& key) {
    QStringList words = qs(key).replace(QLatin1Char('_'), QLatin1Char(' ')).split(QLatin1Char(' '));
    for (QString& word : words)
        if (!word.isEmpty())
            word = word.left(1).toUpper() + word.mid(1).toLower();
    return words.join(QLatin1Char(' '));
}

bool EntityCardView::names(const MemoryTodo& todo, const EntityDetail& detail) {
    const std::string name = EntityRules::normalize(detail.summary.name);
    for (const std::string& person : todo.people) {
        if (!name.empty() && EntityRules::normalize(person) == name)
            return true;
        if (std::find(detail.aliases.begin(), detail.aliases.end(), person) != detail.aliases.end())
            return true;
    }
    return false;
}

QString EntityCardView::identifierSymbol(const std::string& type) {
    if (type == "email")
        return QStringLiteral("envelope");
    if (type == "phone")
        return QStringLiteral("phone");
    return QStringLiteral("at");
}

void EntityCardView::load() {
    const auto store = m_store ? m_store() : nullptr;
    if (!store || m_forgotten)
        return;
    std::optional<EntityDetail> loaded;
    try {
        loaded = store->knowledge().entityDetail(m_id);
    } catch (const std::exception&) {
        return;
    }
    if (!loaded)
        return;
    m_detail = std::move(loaded);
    rebuild();
}

bool EntityCardView::save() {
    if (m_forgotten || !m_detail || !m_role)
        return true;
    const auto store = m_store ? m_store() : nullptr;
    if (!store)
        return true;
    const std::string role = m_role->text().toStdString();
    const std::string org = m_org->text().toStdString();
    const std::string notes = m_notes->toPlainText().toStdString();
    std::optional<std::string> newRole, newOrg, newNotes;
    if (role != m_detail->summary.role.value_or(""))
        newRole = role;
    if (org != m_detail->summary.org.value_or(""))
        newOrg = org;
    if (notes != m_detail->notes)
        newNotes = notes;
    if (!newRole && !newOrg && !newNotes)
        return true;
    return write(QStringLiteral("Your changes to %1 weren't saved"), [&](MemoryStore& store) {
        store.knowledge().updateEntity(m_id, std::nullopt, newRole, newOrg, newNotes, std::nullopt,
                                       std::nullopt);
    });
}

bool EntityCardView::write(const QString& failedText, const std::function<void(MemoryStore&)>& change) {
    const auto store = m_store ? m_store() : nullptr;
    if (!store)
        return false;
    try {
        change(*store);
        return true;
    } catch (const std::exception& error) {
        const QString name = m_detail ? qs(m_detail->summary.name) : QStringLiteral("them");
        NoticeLine::report(this, failedText.arg(name), QString::fromUtf8(error.what()), &m_hud);
        return false;
    }
}

void EntityCardView::togglePin() {
    // The card is read again afterwards: what was typed is written first, or kept on screen.
    if (m_forgotten || !m_detail || !save())
        return;
    const bool pin = !m_detail->summary.pinned;
    write(pin ? QStringLiteral("%1 wasn't pinned") : QStringLiteral("%1 wasn't unpinned"),
          [&](MemoryStore& store) {
              store.knowledge().updateEntity(m_id, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                             pin, std::nullopt);
          });
    m_knowledge.refresh();
    load();
}

void EntityCardView::hideEntity() {
    if (m_forgotten || !save())
        return;
    write(QStringLiteral("%1 wasn't hidden"), [&](MemoryStore& store) {
        store.knowledge().updateEntity(m_id, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                       std::nullopt, true);
    });
    m_knowledge.refresh();
    load();
}

void EntityCardView::confirmForget() {
    const QString name = m_detail ? qs(m_detail->summary.name) : QStringLiteral("this person");
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Forget ") + name + QStringLiteral("?"),
                    QStringLiteral("Everything Kivro learned about them is deleted, and they won't be picked "
                                   "up again."),
                    QMessageBox::Cancel, this);
    box.setTextFormat(Qt::PlainText);
    box.setText(QStringLiteral("Forget ") + name + QStringLiteral("?"));
    box.setInformativeText(
        QStringLiteral("Everything Kivro learned about them is deleted, and they won't be picked up again."));
    QPushButton* forgetButton =
        box.addButton(QStringLiteral("Forget and Never Remember"), QMessageBox::DestructiveRole);
    box.setDefaultButton(QMessageBox::Cancel);
    box.exec();
    if (box.clickedButton() == forgetButton)
        forget();
}

void EntityCardView::forget() {
    if (m_forgotten)
        return;
    // Not forgotten: the card stays, with what the user typed in it.
    const bool hasStore = m_store && m_store();
    if (hasStore && !write(QStringLiteral("%1 wasn't forgotten"),
                           [&](MemoryStore& store) { store.knowledge().forgetEntity(m_id); }))
        return;
    // Whatever was typed belongs to an entity that no longer exists: drop it so nothing is
    // written back into the forgotten row when the card goes.
    m_forgotten = true;
    m_detail.reset();
    m_knowledge.refresh();
    rebuild();
    emit forgottenEntity(m_id);
}

QWidget* EntityCardView::section(const QString& title, QWidget* content) {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(makePlainLabel(title, Palette::font(13, QFont::Bold), Palette::text(), box));
    content->setParent(box);
    column->addWidget(content);
    return box;
}

QWidget* EntityCardView::header(const EntityDetail& detail) {
    auto* head = new QWidget;
    auto* row = new QHBoxLayout(head);
    row->setContentsMargins(0, 0, 0, 0);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    auto* name =
        new ElidedLabel(qs(detail.summary.name), Palette::font(17, QFont::Bold), Palette::text(), head);
    name->setObjectName(QStringLiteral("name"));
    lines->addWidget(name);
    if (const QString also = aliasLine(detail); !also.isEmpty()) {
        auto* label = makePlainLabel(also, Palette::font(11), Palette::textSecondary(), head);
        label->setObjectName(QStringLiteral("aliases"));
        label->setWordWrap(true);
        lines->addWidget(label);
    }
    auto* mentions = makePlainLabel(mentionsLine(detail.summary.mentions30d), Palette::font(11),
                                    Palette::textMuted(), head);
    mentions->setObjectName(QStringLiteral("mentions"));
    lines->addWidget(mentions);
    row->addLayout(lines, 1);

    m_menuButton = new QToolButton(head);
    m_menuButton->setObjectName(QStringLiteral("entityMenu"));
    m_menuButton->setAutoRaise(true);
    m_menuButton->setIcon(Symbols::tinted(QStringLiteral("ellipsis.circle"), 16, Palette::textSecondary()));
    m_menuButton->setPopupMode(QToolButton::InstantPopup);
    m_menuButton->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    auto* menu = new QMenu(m_menuButton);
    // Each item rebuilds the card, menu included: run it once the menu has closed.
    const auto later = [this](void (EntityCardView::*step)()) {
        return [this, step] { QMetaObject::invokeMethod(this, step, Qt::QueuedConnection); };
    };
    menu->addAction(detail.summary.pinned ? QStringLiteral("Unpin") : QStringLiteral("Pin"), this,
                    later(&EntityCardView::togglePin));
    menu->addAction(QStringLiteral("Hide"), this, later(&EntityCardView::hideEntity));
    menu->addSeparator();
    menu->addAction(QStringLiteral("Forget and Never Remember…"), this,
                    later(&EntityCardView::confirmForget));
    m_menuButton->setMenu(menu);
    row->addWidget(m_menuButton, 0, Qt::AlignTop);
    return head;
}

void EntityCardView::rebuild() {
    m_role = m_org = nullptr;
    m_notes = nullptr;
    m_menuButton = nullptr;
    m_todoSection = nullptr;
    m_todoRows = nullptr;
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("cardContent"));
    setWidget(content); // drops the previous content
    if (!m_detail)
        return;
    const EntityDetail& detail = *m_detail;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);
    column->addWidget(header(detail));

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);
    auto field = [&](int row, const QString& title, const std::optional<std::string>& value) {
        grid->addWidget(makePlainLabel(title, font(), Palette::textSecondary(), content), row, 0);
        auto* edit = new QLineEdit(qs(value.value_or("")), content);
        // A value longer than the field shows its start, as the list beside shows it.
        edit->setCursorPosition(0);
        edit->setPlaceholderText(QStringLiteral("Not known yet"));
        connect(edit, &QLineEdit::returnPressed, this, &EntityCardView::save);
        grid->addWidget(edit, row, 1);
        return edit;
    };
    m_role = field(0, QStringLiteral("Role"), detail.summary.role);
    m_role->setObjectName(QStringLiteral("role"));
    m_org = field(1, QStringLiteral("Organisation"), detail.summary.org);
    m_org->setObjectName(QStringLiteral("org"));
    grid->setColumnStretch(1, 1);
    column->addLayout(grid);

    if (!detail.recent.empty()) {
        const MemoryHit& newest = detail.recent.front();
        QString text = QStringLiteral("Last seen in ") + qs(newest.app);
        if (newest.chat)
            text += QStringLiteral(" \u00B7 ") + qs(*newest.chat);
        text += QLatin1Char(' ') + qs(dates::relativeNamed(newest.ts, dates::now()));
        auto* label = makePlainLabel(text, font(), Palette::textSecondary(), nullptr);
        label->setObjectName(QStringLiteral("lastSeen"));
        column->addWidget(symbolLine(QStringLiteral("clock"), label, content));
    }

    if (!detail.identifiers.empty()) {
        auto* ids = new QVBoxLayout;
        ids->setSpacing(4);
        for (const EntityIdentifier& identifier : detail.identifiers) {
            auto* label = makePlainLabel(qs(identifier.value), font(), Palette::text(), nullptr);
            label->setTextInteractionFlags(Qt::TextSelectableByMouse);
            QWidget* line = symbolLine(identifierSymbol(identifier.type), label, content);
            line->setObjectName(QStringLiteral("identifier"));
            line->setProperty("symbol", identifierSymbol(identifier.type));
            ids->addWidget(line);
        }
        column->addLayout(ids);
    }

    auto* todoRows = new QWidget;
    m_todoRows = new QVBoxLayout(todoRows);
    m_todoRows->setContentsMargins(0, 0, 0, 0);
    m_todoRows->setSpacing(0);
    m_todoSection = section(QStringLiteral("Open to-dos"), todoRows);
    m_todoSection->setObjectName(QStringLiteral("openTodos"));
    column->addWidget(m_todoSection);
    fillTodos();

    if (!detail.related.empty()) {
        auto* connected = new QWidget;
        auto* stack = new QVBoxLayout(connected);
        stack->setContentsMargins(0, 0, 0, 0);
        std::vector<std::pair<QString, QString>> points;
        std::vector<std::pair<std::int64_t, QString>> chips;
        for (const RelatedEntity& related : detail.related) {
            points.emplace_back(qs(related.entity.name), qs(related.kind));
            chips.emplace_back(related.entity.id, qs(related.entity.name));
        }
        stack->addWidget(new RelatedGraph(qs(detail.summary.name), std::move(points), connected));
        stack->addWidget(new FlowChips(chips, m_open, connected));
        auto* box = section(QStringLiteral("Connected"), connected);
        box->setObjectName(QStringLiteral("connected"));
        column->addWidget(box);
    }

    if (!detail.facts.empty()) {
        auto* facts = new QWidget;
        auto* lines = new QVBoxLayout(facts);
        lines->setContentsMargins(0, 0, 0, 0);
        for (const EntityFact& fact : detail.facts) {
            auto* line = makePlainLabel(factKey(fact.key) + QStringLiteral(": ") + qs(fact.value), font(),
                                        Palette::text(), facts);
            line->setWordWrap(true);
            lines->addWidget(line);
        }
        auto* box = section(QStringLiteral("What Kivro picked up"), facts);
        box->setObjectName(QStringLiteral("facts"));
        column->addWidget(box);
    }

    m_notes = new QPlainTextEdit;
    m_notes->setObjectName(QStringLiteral("notes"));
    m_notes->setPlainText(qs(detail.notes));
    m_notes->setMinimumHeight(60);
    m_notes->setMaximumHeight(140);
    m_notes->setFrameShape(QFrame::NoFrame);
    m_notes->document()->setDocumentMargin(6);
    m_notes->setStyleSheet(
        QStringLiteral("QPlainTextEdit { background: rgba(237, 238, 240, 13); border-radius: "
                       "8px; color: #EDEEF0; selection-background-color: %1; "
                       "selection-color: #EDEEF0; }")
            .arg(MemoryWindow::selectionColour().name()));
    column->addWidget(section(QStringLiteral("Your notes"), m_notes));

    if (!detail.recent.empty()) {
        auto* recent = new QWidget;
        auto* lines = new QVBoxLayout(recent);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(10);
        const RecallFormat format(Calendar::current());
        for (const MemoryHit& hit : detail.recent) {
            auto* pair = new QVBoxLayout;
            pair->setSpacing(2);
            pair->addWidget(makePlainLabel(qs(MemoryRecall::source(hit, format)), Palette::font(11),
                                           Palette::textSecondary(), recent));
            // At most three lines of the chunk, cut by lines and by length.
            QString text = qs(hit.snippet);
            QStringList first = text.split(QLatin1Char('\n')).mid(0, 3);
            QString shown = first.join(QLatin1Char('\n'));
            if (shown.size() > 360)
                shown = shown.left(360) + QStringLiteral("…");
            else if (shown.size() < text.size())
                shown += QStringLiteral("…");
            auto* body = makePlainLabel(shown, font(), Palette::text(), recent);
            body->setObjectName(QStringLiteral("recentText"));
            body->setWordWrap(true);
            body->setTextInteractionFlags(Qt::TextSelectableByMouse);
            pair->addWidget(body);
            lines->addLayout(pair);
        }
        auto* box = section(QStringLiteral("Recently"), recent);
        box->setObjectName(QStringLiteral("recently"));
        column->addWidget(box);
    }
    column->addStretch(1);
}

void EntityCardView::fillTodos() {
    if (!m_todoRows || !m_todoSection || !m_detail)
        return;
    // A row's own action reloads the lists: the old rows go once that action has returned.
    while (QLayoutItem* item = m_todoRows->takeAt(0)) {
        if (QWidget* old = item->widget()) {
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
    int shown = 0;
    if (m_todos) {
        for (const MemoryTodo& todo : m_todos->open()) {
            if (!names(todo, *m_detail))
                continue;
            m_todoRows->addWidget(new TodoRow(todo, *m_todos, m_todoSection));
            ++shown;
        }
    }
    m_todoSection->setVisible(shown > 0);
}

} // namespace kivro
