#include "Kivro/FocusTimer/FocusCard.h"

#include "Kivro/Base/SettingKeys.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/FocusTimer/FocusTimer.h"
#include "Kivro/Kit/Palette.h"
#include "Kivro/Kit/PillButton.h"
#include "Kivro/Kit/SymbolImage.h"
#include "Kivro/Platform/Clock.h"
#include "KivroCore/Notch/DurationText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace kivro {

FocusCard::FocusCard(FocusTimer& timer, Settings& settings, QWidget* parent)
    : QWidget(parent), m_timer(timer), m_settings(settings), m_tick(new QTimer(this)) {
    // Drawn as a card of its own rather than in a Card, whose content keeps its natural height:
    // the buttons sit at the bottom.
    QWidget* content = this;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(6);

    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    m_symbol = new SymbolImage(12, content);
    m_symbol->setColor(Palette::accent());
    m_title = Palette::label({}, Palette::font(12, QFont::DemiBold), Palette::text(), content);
    m_today = Palette::label({}, Palette::font(10), Palette::textMuted(), content);
    header->addWidget(m_symbol, 0, Qt::AlignVCenter);
    header->addWidget(m_title, 0, Qt::AlignVCenter);
    header->addStretch(1);
    header->addWidget(m_today, 0, Qt::AlignVCenter);
    column->addLayout(header);

    QFont timeFont = Palette::font(36, QFont::DemiBold);
    timeFont.setStyleHint(QFont::SansSerif);
    m_time = Palette::label({}, timeFont, Palette::textSecondary(), content);
    column->addWidget(m_time);
    column->addStretch(1);

    m_buttons = new QWidget(content);
    m_buttonRow = new QHBoxLayout(m_buttons);
    m_buttonRow->setContentsMargins(0, 0, 0, 0);
    m_buttonRow->setSpacing(6);
    column->addWidget(m_buttons, 0, Qt::AlignHCenter);

    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_tick->setTimerType(Qt::CoarseTimer);
    m_tick->setInterval(1000);
    connect(m_tick, &QTimer::timeout, this, &FocusCard::refreshTime);
    connect(&m_timer, &FocusTimer::changed, this, &FocusCard::rebuild);
    m_settings.watch(Keys::focusMinutes, this, [this] { rebuild(); });
    m_settings.watch(Keys::restMinutes, this, [this] { rebuild(); });
    rebuild();
}

void FocusCard::paintEvent(QPaintEvent*) {
    Palette::paintWell(this);
}

void FocusCard::rebuild() {
    FocusTimer& timer = m_timer;
    const auto phase = timer.phase();
    m_symbol->setSymbol(phase == FocusTimer::Phase::rest ? QStringLiteral("cup.and.saucer.fill")
                                                         : QStringLiteral("timer"),
                        false);
    m_title->setText(phase == FocusTimer::Phase::idle    ? QStringLiteral("Focus timer")
                     : phase == FocusTimer::Phase::focus ? QStringLiteral("Focusing")
                                                         : QStringLiteral("Break"));
    m_today->setText(timer.completedToday() >= 1
                         ? QString::number(timer.completedToday()) + QStringLiteral(" today")
                         : QString());
    m_today->setVisible(timer.completedToday() >= 1);

    while (QLayoutItem* item = m_buttonRow->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    auto add = [this](const QString& title, const QString& symbol, bool prominent,
                      std::function<void()> action) {
        auto* button = new PillButton(title, symbol, prominent, m_buttons);
        // The row is rebuilt by the click's own effect: act after the click has returned.
        connect(button, &QAbstractButton::clicked, this,
                [this, action = std::move(action)] { QTimer::singleShot(0, &m_timer, action); });
        m_buttonRow->addWidget(button);
    };
    if (timer.running())
        add(QStringLiteral("Pause"), QStringLiteral("pause.fill"), false, [this] { m_timer.pause(); });
    else
        add(timer.paused() ? QStringLiteral("Resume") : QStringLiteral("Start"), QStringLiteral("play.fill"),
            true, [this] { m_timer.start(); });
    if (timer.phase() != FocusTimer::Phase::idle) {
        add(QStringLiteral("Reset"), QStringLiteral("arrow.counterclockwise"), false,
            [this] { m_timer.reset(); });
    } else {
        const int current = timer.focusMinutes();
        for (int minutes : {25, 50})
            add(QString::number(minutes) + QStringLiteral("m"),
                minutes == current ? QStringLiteral("checkmark") : QStringLiteral("clock"), false,
                [this, minutes] { m_settings.set(Keys::focusMinutes, minutes); });
    }

    Palette::setTextColor(m_time, timer.running() ? Palette::text() : Palette::textSecondary());
    // Redrawn once a second while running; a timer with no end date stands still.
    if (timer.running())
        m_tick->start();
    else
        m_tick->stop();
    refreshTime();
}

void FocusCard::refreshTime() {
    m_time->setText(QString::fromStdString(clock(m_timer.remaining(Platform::clock().date()))));
}

QString FocusCard::title() const {
    return m_title->text();
}

QString FocusCard::timeText() const {
    return m_time->text();
}

QString FocusCard::todayText() const {
    return m_today->isHidden() ? QString() : m_today->text();
}

bool FocusCard::timeIsPrimary() const {
    return m_time->palette().color(QPalette::WindowText) == Palette::text();
}

QStringList FocusCard::buttonTitles() const {
    QStringList titles;
    for (int i = 0; i < m_buttonRow->count(); ++i)
        if (auto* button = qobject_cast<QAbstractButton*>(m_buttonRow->itemAt(i)->widget()))
            titles << button->text();
    return titles;
}

QAbstractButton* FocusCard::button(const QString& title) const {
    for (int i = 0; i < m_buttonRow->count(); ++i)
        if (auto* button = qobject_cast<QAbstractButton*>(m_buttonRow->itemAt(i)->widget()))
            if (button->text() == title)
                return button;
    return nullptr;
}

} // namespace kivro
