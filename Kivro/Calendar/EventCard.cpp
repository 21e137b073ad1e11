#include "Kivro/Calendar/EventCard.h"

#include "Kivro/Base/ShortTime.h"
#include "Kivro/Kit/ElidedLabel.h"
#include "Kivro/Kit/Palette.h"
#include "Kivro/Kit/PillButton.h"
#include "Kivro/Kit/SymbolImage.h"
#include "Kivro/Settings/Settings.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <cmath>

namespace kivro {

namespace {

QDateTime local(TimePoint t) {
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(dates::unixSeconds(t) * 1000)));
}

QString clockText(TimePoint t) {
    return EventCard::shortTime(local(t).time());
}

QLabel* label(const QString& text, double size, QFont::Weight weight, const QColor& color, QWidget* parent) {
    return Palette::label(text, Palette::font(size, weight), color, parent);
}

class ColorBar final : public QWidget {
public:
    explicit ColorBar(QWidget* parent) : QWidget(parent) { setFixedSize(4, 30); }
    void setColor(const QColor& color) {
        m_color = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(rect(), 2, 2);
        painter.fillPath(path, m_color);
    }

private:
    QColor m_color;
};

// The line saying which calendar was skipped and why: a file's name is the user's own text.
ElidedLabel* skippedLine(QWidget* parent) {
    auto* line = new ElidedLabel({}, Palette::font(9.5), Palette::gold(), parent);
    line->hide();
    return line;
}

QWidget* row(QWidget* parent, QHBoxLayout*& layout) {
    auto* page = new QWidget(parent);
    layout = new QHBoxLayout(page);
    layout->setContentsMargins(11, 0, 11, 0);
    layout->setSpacing(10);
    return page;
}

} // namespace

QString EventCard::shortTime(QTime time) {
    return kivro::shortTime(time);
}

QString EventCard::when(const CalendarModel::Event& event, TimePoint now) {
    const QString range = clockText(event.start) + QStringLiteral(" \u2013 ") + clockText(event.end);
    const double until = dates::unixSeconds(event.start) - dates::unixSeconds(now);
    if (until > 0) {
        const auto minutes = static_cast<long long>(std::ceil(until / 60));
        if (minutes <= 59)
            return QStringLiteral("In %1 min \u00b7 ").arg(minutes) + range;
        const QDate day = local(event.start).date();
        const QDate today = local(now).date();
        if (day == today)
            return QStringLiteral("Today \u00b7 ") + range;
        if (day == today.addDays(1))
            return QStringLiteral("Tomorrow \u00b7 ") + range;
        const QLocale locale = QLocale::system();
        return locale.toString(day, QStringLiteral("MMM d, yyyy")) + QStringLiteral(", ") +
               clockText(event.start);
    }
    return QStringLiteral("Now \u00b7 until ") + clockText(event.end);
}

EventCard::EventCard(CalendarModel& calendar, Settings& settings, std::function<TimePoint()> now,
                     QWidget* parent)
    : QWidget(parent), m_calendar(calendar), m_settings(settings), m_now(std::move(now)) {
    setFixedHeight(kHeight);
    setMinimumWidth(200);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_pages = new QStackedLayout(this);

    // The next event.
    QHBoxLayout* layout = nullptr;
    QWidget* next = row(this, layout);
    auto* bar = new ColorBar(next);
    m_bar = bar;
    layout->addWidget(bar);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    m_title = new ElidedLabel({}, Palette::font(12, QFont::DemiBold), Palette::text(), next);
    m_time = label({}, 10.5, QFont::Normal, Palette::textSecondary(), next);
    m_skippedNext = skippedLine(next);
    texts->addStretch(1);
    texts->addWidget(m_title);
    texts->addWidget(m_time);
    texts->addWidget(m_skippedNext);
    texts->addStretch(1);
    layout->addLayout(texts, 1);
    layout->addSpacing(4);
    m_join = new PillButton(QStringLiteral("Join"), QStringLiteral("video.fill"), true, next);
    layout->addWidget(m_join);
    connect(m_join, &QAbstractButton::clicked, this, [this] {
        if (m_calendar.events().empty() || !m_calendar.events().front().joinURL)
            return;
        const QUrl url = *m_calendar.events().front().joinURL;
        emit joinRequested(url);
        QDesktopServices::openUrl(url);
    });
    m_pages->addWidget(next);

    // Nothing coming.
    QWidget* nothing = row(this, layout);
    auto* check = new SymbolImage(14, nothing);
    check->setSymbol(QStringLiteral("calendar.badge.checkmark"), false);
    check->setColor(Palette::accent());
    layout->addWidget(check);
    auto* nothingTexts = new QVBoxLayout;
    nothingTexts->setSpacing(1);
    nothingTexts->addStretch(1);
    nothingTexts->addWidget(label(QStringLiteral("Nothing coming up on your calendar."), 11.5, QFont::Normal,
                                  Palette::textSecondary(), nothing));
    m_skippedNothing = skippedLine(nothing);
    nothingTexts->addWidget(m_skippedNothing);
    nothingTexts->addStretch(1);
    layout->addLayout(nothingTexts, 1);
    m_pages->addWidget(nothing);

    // The invitation.
    QWidget* invite = row(this, layout);
    auto* symbol = new SymbolImage(14, invite);
    symbol->setSymbol(QStringLiteral("calendar"), false);
    symbol->setColor(Palette::textSecondary());
    layout->addWidget(symbol);
    auto* inviteTexts = new QVBoxLayout;
    inviteTexts->setSpacing(1);
    inviteTexts->addStretch(1);
    inviteTexts->addWidget(label(QStringLiteral("Your next meeting, right here"), 11.5, QFont::DemiBold,
                                 Palette::text(), invite));
    m_inviteDetail = label({}, 10.5, QFont::Normal, Palette::textMuted(), invite);
    m_inviteDetail->setWordWrap(true);
    inviteTexts->addWidget(m_inviteDetail);
    inviteTexts->addStretch(1);
    layout->addLayout(inviteTexts, 1);
    layout->addSpacing(4);
    m_allow = new PillButton(QStringLiteral("Allow"), QStringLiteral("checkmark"), false, invite);
    layout->addWidget(m_allow);
    connect(m_allow, &QAbstractButton::clicked, this, [this] {
        m_settings.setBool(QStringLiteral("calendarEnabled"), true);
        m_calendar.requestAccess();
    });
    m_pages->addWidget(invite);

    connect(&m_calendar, &CalendarModel::eventsChanged, this, &EventCard::refresh);
    connect(&m_calendar, &CalendarModel::authorizedChanged, this, &EventCard::refresh);
    connect(&m_calendar, &CalendarModel::hintChanged, this, &EventCard::refresh);
    connect(&m_calendar, &CalendarModel::skippedChanged, this, &EventCard::refresh);
    connect(&m_settings, &Settings::changed, this, [this](const QString& key) {
        if (key == QLatin1String("calendarEnabled"))
            refresh();
    });
    m_tick.setInterval(kTickMilliseconds);
    m_tick.setTimerType(Qt::CoarseTimer);
    connect(&m_tick, &QTimer::timeout, this, &EventCard::refresh);
    m_tick.start();
    refresh();
}

QString EventCard::titleText() const {
    return m_title->text();
}

QString EventCard::timeText() const {
    return m_time->text();
}

QString EventCard::skippedText() const {
    return m_state == State::invitation ? QString() : m_calendar.skipped();
}

void EventCard::refresh() {
    const bool on = m_calendar.authorized() && CalendarModel::enabled(m_settings);
    for (ElidedLabel* line : {m_skippedNext, m_skippedNothing}) {
        line->setText(m_calendar.skipped());
        line->setVisible(!m_calendar.skipped().isEmpty());
    }
    if (on && !m_calendar.events().empty()) {
        m_state = State::next;
        const CalendarModel::Event& e = m_calendar.events().front();
        static_cast<ColorBar*>(m_bar)->setColor(e.color);
        m_title->setText(e.title);
        m_time->setText(when(e, m_now()));
        m_join->setVisible(e.joinURL.has_value());
        m_pages->setCurrentIndex(0);
    } else if (on) {
        m_state = State::nothing;
        m_pages->setCurrentIndex(1);
    } else {
        m_state = State::invitation;
        m_inviteDetail->setText(m_calendar.hint().isEmpty()
                                    ? QStringLiteral("Tuk nudges you 5 minutes before.")
                                    : m_calendar.hint());
        m_pages->setCurrentIndex(2);
    }
}

void EventCard::paintEvent(QPaintEvent*) {
    Palette::paintWell(this);
}

} // namespace kivro
