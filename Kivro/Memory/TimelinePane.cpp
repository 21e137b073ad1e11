#include "Kivro/Memory/TimelinePane.h"

#include "Kivro/Base/CoreText.h"
#include "Kivro/Base/ShortTime.h"
#include "Kivro/Kit/Caption.h"
#include "Kivro/Kit/ElidedLabel.h"
#include "Kivro/Kit/EmptyState.h"
#include "Kivro/Kit/Palette.h"
#include "Kivro/Kit/SymbolImage.h"
#include "Kivro/Kit/Symbols.h"
#include "Kivro/Memory/DigestCenter.h"
#include "Kivro/Memory/MemoryModel.h"
#include "Kivro/Memory/NoticeLine.h"
#include "Kivro/Platform/DesktopEntries.h"
#include "Kivro/Platform/Motion.h"

#include "KivroCore/Memory/DayParts.h"
#include "KivroCore/Support/Dates.h"

#include <QDate>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPushButton>
#include <QTime>
#include <QToolButton>
#include <QTransform>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <map>

namespace kivro {

namespace {

QPushButton* link(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { color: #A6F25C; border: none; padding: 0; }"));
    return button;
}

// A bullet: a small dot and one text, on one line or wrapped.
QWidget* bullet(const QString& text, bool wrap, QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("bullet"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    auto* dot = new SymbolImage(QStringLiteral("circle.fill"), 4, Palette::textSecondary(), row);
    // As high as the text's first line, so a wrapped bullet's dot sits beside that line.
    dot->setFixedHeight(QFontMetrics(Palette::font(13)).height());
    line->addWidget(dot, 0, wrap ? Qt::AlignTop : Qt::AlignVCenter);
    QWidget* label = nullptr;
    if (wrap) {
        auto* lines = makePlainLabel(text, Palette::font(13), Palette::text(), row);
        lines->setWordWrap(true);
        label = lines;
    } else {
        label = new ElidedLabel(text, Palette::font(13), Palette::text(), row);
    }
    label->setObjectName(QStringLiteral("text"));
    line->addWidget(label, 1);
    return row;
}

std::optional<QDate> startDate(const std::string& day, const Calendar& calendar) {
    const auto range = DayParts::range(day, calendar);
    if (!range)
        return std::nullopt;
    const auto c = calendar.components(range->first);
    return QDate(c.year, c.month, c.day);
}

int partPosition(const std::string& part) {
    const auto it = std::find(DayParts::order.begin(), DayParts::order.end(), part);
    return it == DayParts::order.end() ? 0 : int(it - DayParts::order.begin());
}

} // namespace

TimelineServices TimelineServices::app(MemoryModel& memory, HUDModel& hud) {
    TimelineServices services;
    services.store = [&memory] { return memory.store(); };
    services.refreshStats = [&memory] { memory.refreshStats(); };
    services.hud = &hud;
    services.now = [] { return dates::now(); };
    services.calendar = [] { return Calendar::current(); };
    services.icon = [](const std::string& appId) { return DesktopEntries::icon(appId); };
    return services;
}

// ---- PartSection ----

PartSection::PartSection(std::string day, DayDigest digest, DigestCenter& center,
                         const TimelineServices& services, QWidget* parent)
    : QWidget(parent), m_day(std::move(day)), m_digest(std::move(digest)), m_center(center),
      m_services(services) {
    setObjectName(QStringLiteral("part"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    QString name = qs(m_digest.part);
    if (!name.isEmpty())
        name[0] = name[0].toUpper();
    auto* title = makePlainLabel(name, Palette::font(12), Palette::textSecondary(), this);
    title->setFixedWidth(80);
    row->addWidget(title, 0, Qt::AlignTop);

    auto* column = new QVBoxLayout;
    column->setSpacing(6);
    for (const std::string& text : m_digest.bullets)
        column->addWidget(bullet(qs(text), true, this));
    m_toggle = new QToolButton(this);
    m_toggle->setObjectName(QStringLiteral("sources"));
    m_toggle->setText(QStringLiteral("Sources"));
    m_toggle->setCheckable(true);
    m_toggle->setAutoRaise(true);
    m_toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_toggle->setArrowType(Qt::RightArrow);
    m_toggle->setFont(Palette::font(12));
    column->addWidget(m_toggle, 0, Qt::AlignLeft);
    m_sourcesBox = new QWidget(this);
    m_sourceRows = new QVBoxLayout(m_sourcesBox);
    m_sourceRows->setContentsMargins(0, 0, 0, 0);
    m_sourceRows->setSpacing(6);
    m_sourcesBox->hide();
    column->addWidget(m_sourcesBox);
    row->addLayout(column, 1);
    connect(m_toggle, &QToolButton::toggled, this, &PartSection::openSources);
}

QString PartSection::place(const SegmentSummary& visit) {
    QString where;
    if (visit.chat)
        where = qs(*visit.chat);
    else if (visit.domain)
        where = qs(*visit.domain);
    else
        where = qs(visit.window).left(50);
    return qs(visit.app) + QStringLiteral(" \u00B7 ") + where;
}

QString PartSection::when(const SegmentSummary& visit, const Calendar& calendar) {
    const auto c = calendar.components(visit.started);
    const QString time = shortTime(QTime(c.hour, c.minute));
    const long minutes = std::lround(visit.minutes());
    return time + QStringLiteral(", ") + QString::number(std::max(1L, minutes)) + QStringLiteral(" min");
}

void PartSection::openSources(bool open) {
    m_toggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    m_sourcesBox->setVisible(open);
    if (open && !m_sources) {
        // Read only now: most parts are never opened.
        m_sources = m_center.sources(m_day, m_digest.part);
        fillSources();
    }
}

void PartSection::fillSources() {
    while (QLayoutItem* item = m_sourceRows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (!m_sources)
        return;
    if (m_sources->empty()) {
        auto* nothing = makePlainLabel(QStringLiteral("Nothing left here."), Palette::font(11),
                                       Palette::textSecondary(), m_sourcesBox);
        nothing->setObjectName(QStringLiteral("nothingLeft"));
        m_sourceRows->addWidget(nothing);
    }
    const Calendar calendar = m_services.calendar ? m_services.calendar() : Calendar::current();
    for (const SegmentSummary& visit : *m_sources) {
        auto* row = new QWidget(m_sourcesBox);
        row->setObjectName(QStringLiteral("visit"));
        row->setProperty("segment", qlonglong(visit.id));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        if (const QIcon icon = m_services.icon ? m_services.icon(visit.appBundle) : QIcon(); !icon.isNull()) {
            auto* image = new QLabel(row);
            image->setObjectName(QStringLiteral("appIcon"));
            image->setFixedSize(16, 16);
            image->setPixmap(icon.pixmap(QSize(16, 16), row->devicePixelRatioF()));
            line->addWidget(image, 0, Qt::AlignVCenter);
        }
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        texts->addWidget(new ElidedLabel(place(visit), Palette::font(13), Palette::text(), row));
        texts->addWidget(
            makePlainLabel(when(visit, calendar), Palette::font(11), Palette::textSecondary(), row));
        line->addLayout(texts, 1);
        auto* forgetButton = link(QStringLiteral("Forget"), row);
        forgetButton->setObjectName(QStringLiteral("forget"));
        forgetButton->setToolTip(QStringLiteral("Delete everything Kivro captured in this block"));
        const std::int64_t id = visit.id;
        connect(forgetButton, &QPushButton::clicked, this, [this, id] { forget(id); });
        line->addWidget(forgetButton);
        m_sourceRows->addWidget(row);
    }
}

void PartSection::forget(std::int64_t segment) {
    if (const auto store = m_services.store ? m_services.store() : nullptr) {
        try {
            store->forgetSegment(segment);
        } catch (const std::exception& error) {
            // Still captured: the visit keeps its row.
            NoticeLine::report(this, QStringLiteral("That visit wasn't forgotten"),
                               QString::fromUtf8(error.what()), m_services.hud);
            return;
        }
    }
    if (m_services.refreshStats)
        m_services.refreshStats();
    if (m_sources)
        std::erase_if(*m_sources, [segment](const SegmentSummary& visit) { return visit.id == segment; });
    // Leave the clicked button to the event loop before its row goes.
    QMetaObject::invokeMethod(this, &PartSection::fillSources, Qt::QueuedConnection);
    for (QWidget* row : m_sourcesBox->findChildren<QWidget*>(QStringLiteral("visit")))
        if (row->property("segment").toLongLong() == segment)
            row->hide();
}

// ---- DayCard ----

namespace {
// The header is one big tap target.
class CardHeader final : public QWidget {
public:
    using QWidget::QWidget;
    std::function<void()> tapped;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && tapped)
            tapped();
    }
};
} // namespace

DayCard::DayCard(std::string day, std::vector<DayDigest> parts, DigestCenter& center,
                 const TimelineServices& services, QWidget* parent)
    : QWidget(parent), m_day(std::move(day)), m_parts(std::move(parts)), m_center(center),
      m_services(services) {
    setObjectName(QStringLiteral("dayCard"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#dayCard { background: rgba(237, 238, 240, 13); border-radius: 14px; }"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(16, 16, 16, 16);
    m_column->setSpacing(10);

    auto* header = new CardHeader(this);
    header->setCursor(Qt::PointingHandCursor);
    auto* headRow = new QHBoxLayout(header);
    headRow->setContentsMargins(0, 0, 0, 0);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    const Calendar calendar = m_services.calendar ? m_services.calendar() : Calendar::current();
    auto* titleLabel =
        makePlainLabel(title(m_day, m_services.now ? m_services.now() : dates::now(), calendar),
                       Palette::font(15, QFont::Bold), Palette::text(), header);
    titleLabel->setObjectName(QStringLiteral("title"));
    titles->addWidget(titleLabel);
    titles->addWidget(
        makePlainLabel(subtitle(m_day, calendar), Palette::font(12), Palette::textSecondary(), header));
    headRow->addLayout(titles, 1);
    m_chevron = new SymbolImage(QStringLiteral("chevron.right"), 12, Palette::textSecondary(), header);
    headRow->addWidget(m_chevron, 0, Qt::AlignTop);
    header->tapped = [this] { setExpanded(!m_expanded); };
    m_column->addWidget(header);
    // Holds the body; while the card opens or closes its maximum height is what shows. It never
    // pushes a minimum of its own, so a held height clips the body instead of growing back.
    m_clip = new QWidget(this);
    auto* clipLayout = new QVBoxLayout(m_clip);
    clipLayout->setContentsMargins(0, 0, 0, 0);
    clipLayout->setSizeConstraint(QLayout::SetNoConstraint);
    m_column->addWidget(m_clip);

    rebuildBody();

    if (const std::vector<std::string> shown = apps(m_parts); !shown.empty()) {
        auto* row = new QHBoxLayout;
        row->setSpacing(6);
        for (const std::string& app : shown) {
            auto* chip = makePlainLabel(qs(app), Palette::font(11), Palette::text(), this);
            chip->setObjectName(QStringLiteral("app"));
            chip->setStyleSheet(
                QStringLiteral("QLabel { background: rgba(237, 238, 240, 18); border-radius: 9px; "
                               "padding: 3px 7px; }"));
            row->addWidget(chip);
        }
        row->addStretch(1);
        m_column->addLayout(row);
    }
}

std::vector<std::string> DayCard::apps(const std::vector<DayDigest>& parts) {
    std::vector<std::string> out;
    for (const DayDigest& part : parts)
        for (const std::string& app : part.apps)
            if (out.size() < std::size_t(kMaxApps) && std::find(out.begin(), out.end(), app) == out.end())
                out.push_back(app);
    return out;
}

QString DayCard::title(const std::string& day, TimePoint now, const Calendar& calendar) {
    const auto start = startDate(day, calendar);
    if (!start)
        return qs(day);
    const auto c = calendar.components(now);
    const QDate today(c.year, c.month, c.day);
    if (*start == today)
        return QStringLiteral("Today");
    if (*start == today.addDays(-1))
        return QStringLiteral("Yesterday");
    return QLocale().toString(*start, QStringLiteral("dddd, MMMM d"));
}

QString DayCard::subtitle(const std::string& day, const Calendar& calendar) {
    const auto start = startDate(day, calendar);
    return start ? QLocale().toString(*start, QStringLiteral("MMM d")) : QString();
}

const Spring& DayCard::openingSpring() {
    static const Spring spring{0.5, 0.85};
    return spring;
}

void DayCard::setExpanded(bool expanded) {
    if (expanded == m_expanded)
        return;
    const int fromHeight = m_clip->height();
    m_expanded = expanded;
    rebuildBody();
    if (isVisible() && !Platform::motion().reduceMotion())
        animateBody(fromHeight);
}

bool DayCard::isAnimating() const {
    return m_opening && m_opening->state() == QAbstractAnimation::Running;
}

int DayCard::animationMs() const {
    return isAnimating() ? m_opening->duration() : 0;
}

void DayCard::turnChevron(double openness) {
    m_chevron->setRotation(90 * std::clamp(openness, 0.0, 1.0));
}

void DayCard::animateBody(int fromHeight) {
    QLayout* layout = m_body->layout();
    const int width = m_clip->width();
    const int toHeight =
        layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : layout->totalSizeHint().height();
    const double seconds = openingSpring().settlingTime();
    const bool opening = m_expanded;
    auto* animation = new QVariantAnimation(m_body);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(static_cast<int>(std::lround(seconds * 1000)));
    const auto apply = [this, fromHeight, toHeight, seconds, opening](double progress) {
        const double p = openingSpring().value(progress * seconds);
        m_clip->setMaximumHeight(
            std::max(0, static_cast<int>(std::lround(fromHeight + (toHeight - fromHeight) * p))));
        turnChevron(opening ? p : 1 - p);
    };
    connect(animation, &QVariantAnimation::valueChanged, this,
            [apply](const QVariant& v) { apply(v.toDouble()); });
    connect(animation, &QVariantAnimation::finished, this, [this, opening] {
        m_clip->setMaximumHeight(QWIDGETSIZE_MAX);
        turnChevron(opening ? 1 : 0);
    });
    apply(0.0);
    m_opening = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void DayCard::rebuildBody() {
    // A running animation belongs to the old body and goes with it.
    m_clip->setMaximumHeight(QWIDGETSIZE_MAX);
    turnChevron(m_expanded ? 1 : 0);
    delete m_body;
    m_showMore = nullptr;
    m_body = new QWidget(m_clip);
    m_body->setObjectName(QStringLiteral("body"));
    auto* column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    if (m_expanded) {
        column->setSpacing(12);
        for (const DayDigest& part : m_parts)
            column->addWidget(new PartSection(m_day, part, m_center, m_services, m_body));
    } else {
        column->setSpacing(5);
        std::vector<std::string> bullets;
        for (const DayDigest& part : m_parts)
            bullets.insert(bullets.end(), part.bullets.begin(), part.bullets.end());
        for (std::size_t i = 0; i < bullets.size() && i < std::size_t(kClosedBullets); ++i) {
            QWidget* row = bullet(qs(bullets[i]), false, m_body);
            double opacity = 1.0;
            // Fades into the "more" link below it.
            if (i + 1 == std::size_t(kClosedBullets) && bullets.size() > std::size_t(kClosedBullets)) {
                opacity = 0.45;
                auto* effect = new QGraphicsOpacityEffect(row);
                effect->setOpacity(opacity);
                row->setGraphicsEffect(effect);
            }
            row->setProperty("opacity", opacity);
            column->addWidget(row);
        }
        if (bullets.size() > std::size_t(kClosedBullets)) {
            m_showMore =
                link(QStringLiteral("Show %1 more").arg(qlonglong(bullets.size()) - kClosedBullets), m_body);
            m_showMore->setObjectName(QStringLiteral("showMore"));
            connect(m_showMore, &QPushButton::clicked, this, [this] {
                QMetaObject::invokeMethod(
                    this, [this] { setExpanded(true); }, Qt::QueuedConnection);
            });
            column->addWidget(m_showMore, 0, Qt::AlignLeft);
        }
    }
    m_clip->layout()->addWidget(m_body);
}

// ---- TimelinePane ----

TimelinePane::TimelinePane(DigestCenter& center, TimelineServices services, QWidget* parent)
    : QWidget(parent), m_center(center), m_services(std::move(services)) {
    setObjectName(QStringLiteral("timelinePane"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The window has no toolbar of its own: the pane's top row carries its one button.
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(20, 12, 20, 0);
    bar->addStretch(1);
    m_summarise = new QPushButton(QStringLiteral("Summarise Today"), this);
    m_summarise->setObjectName(QStringLiteral("summariseToday"));
    m_summarise->setToolTip(
        QStringLiteral("Write today's summary so far (uses one of the day's background AI calls)"));
    bar->addWidget(m_summarise);
    column->addLayout(bar);
    m_notice = new NoticeLine(QMargins(20, 8, 20, 0), this);
    column->addWidget(m_notice);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    column->addWidget(m_scroll, 1);

    connect(m_summarise, &QPushButton::clicked, this, &TimelinePane::summariseToday);
    connect(&center, &DigestCenter::digestsChanged, this, &TimelinePane::rebuild);
    connect(&center, &DigestCenter::buildingChanged, this, &TimelinePane::updateBuilding);
    connect(&center, &DigestCenter::buildFailed, this, [this](const QString& reason) {
        m_notice->say(QStringLiteral("Couldn't summarise today: ") + reason);
    });
    rebuild();
}

void TimelinePane::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    QMetaObject::invokeMethod(
        this, [this] { m_center.reload(); }, Qt::QueuedConnection);
}

std::vector<DayCard*> TimelinePane::cards() const {
    std::vector<DayCard*> out;
    if (QWidget* content = m_scroll->widget())
        for (DayCard* card : content->findChildren<DayCard*>(QString(), Qt::FindDirectChildrenOnly))
            out.push_back(card);
    return out;
}

void TimelinePane::rebuild() {
    std::map<std::string, std::vector<DayDigest>, std::greater<>> days;
    for (const DayDigest& digest : m_center.digests())
        days[digest.day].push_back(digest);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);
    if (days.empty()) {
        // The pane's one button, above, is what fills it today.
        auto* empty = new EmptyState(
            QStringLiteral("calendar.day.timeline.left"), QStringLiteral("No days yet"),
            QStringLiteral("Each morning Kivro writes a short summary of the day before: what you "
                           "worked on, not how long you spent. You can also summarise today so far."),
            content);
        empty->setObjectName(QStringLiteral("noDays"));
        column->addWidget(empty, 1);
    }
    for (auto& [day, parts] : days) {
        std::stable_sort(parts.begin(), parts.end(), [](const DayDigest& a, const DayDigest& b) {
            return partPosition(a.part) < partPosition(b.part);
        });
        auto* card = new DayCard(day, parts, m_center, m_services, content);
        card->setMaximumWidth(760);
        column->addWidget(card);
    }
    if (!days.empty())
        column->addStretch(1);
    m_scroll->setWidget(content);
    updateBuilding();
}

void TimelinePane::updateBuilding() {
    const bool building = m_center.building();
    m_summarise->setEnabled(!building);
    // Drawn in the text's colour: the theme's own icon is dark on the dark button.
    m_summarise->setIcon(Symbols::tinted(
        building ? QStringLiteral("hourglass") : QStringLiteral("text.badge.plus"), 14, Palette::text()));
    // A new build makes the last one's failure old news.
    if (building)
        m_notice->clear();
}

void TimelinePane::summariseToday() {
    const Calendar calendar = m_services.calendar ? m_services.calendar() : Calendar::current();
    m_center.build(DayParts::dayKey(m_services.now ? m_services.now() : dates::now(), calendar));
}

} // namespace kivro
