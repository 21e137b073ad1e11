#include "Kivro/Settings/PermissionsStep.h"

#include "Kivro/Base/SettingKeys.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Base/TrustPoll.h"
#include "Kivro/Kit/Palette.h"
#include "Kivro/Kit/SymbolImage.h"
#include "Kivro/Platform/Trust.h"
#include "Kivro/Settings/LoginItem.h"
#include "Kivro/Settings/SettingsHooks.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPushButton>
#include <QVBoxLayout>

namespace kivro {

namespace {

QLabel* textLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
    QLabel* label = Palette::label(text, font, color, parent);
    label->setWordWrap(true);
    return label;
}

} // namespace

// ---- one row ------------------------------------------------------------------------------------

PermissionRow::PermissionRow(const QString& symbol, const QString& title, const QString& detail,
                             QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("permission"));
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(12, 12, 12, 12);
    line->setSpacing(12);
    auto* icon = new QLabel(this);
    icon->setFixedSize(36, 36);
    icon->setAlignment(Qt::AlignCenter);
    (new QHBoxLayout(icon))->addWidget(new SymbolImage(symbol, 17, Palette::accent(), icon));
    icon->setStyleSheet(QStringLiteral("background: rgba(255,255,255,0.06); border-radius: 10px;"));
    line->addWidget(icon, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = textLabel(title, Palette::font(13.5, QFont::DemiBold), Palette::text(), this);
    texts->addWidget(m_title);
    texts->addWidget(textLabel(detail, Palette::font(11.5), Palette::textSecondary(), this));
    line->addLayout(texts, 1);
    m_check = new SymbolImage(QStringLiteral("checkmark.circle.fill"), 20, Palette::accent(), this);
    m_check->setAccessibleName(QStringLiteral("Allowed"));
    line->addWidget(m_check, 0, Qt::AlignVCenter);
    m_allow = new QPushButton(QStringLiteral("Allow"), this);
    m_allow->setMinimumHeight(30);
    m_allow->setStyleSheet(
        QStringLiteral("QPushButton { color: #EDEEF0; background: rgba(255,255,255,0.12); "
                       "border: none; border-radius: 7px; padding: 5px 14px; font-weight: 600; }"
                       "QPushButton:hover { background: rgba(255,255,255,0.18); }"));
    line->addWidget(m_allow, 0, Qt::AlignVCenter);
    connect(m_allow, &QPushButton::clicked, this, &PermissionRow::allowClicked);
    setGranted(false);
}

void PermissionRow::setGranted(bool granted) {
    m_granted = granted;
    m_check->setVisible(granted);
    m_allow->setVisible(!granted);
}

QString PermissionRow::title() const {
    return m_title->text();
}

void PermissionRow::paintEvent(QPaintEvent*) {
    Palette::paintWell(this);
}

// ---- the page -----------------------------------------------------------------------------------

PermissionsStep::PermissionsStep(Settings& settings, const SettingsHooks& hooks, WelcomeParts parts,
                                 QWidget* parent)
    : QWidget(parent), m_settings(settings), m_hooks(hooks), m_parts(std::move(parts)),
      m_trust(new TrustPoll(kTrustPollMs, this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    m_title = textLabel(QString(), Palette::font(22, QFont::Bold), Palette::text(), this);
    column->addWidget(m_title);
    // Only what these rows do: the update check, the flags file and AI requests do go out.
    auto* subtitle =
        textLabel(QStringLiteral("All optional. None of these sends anything off your computer."),
                  Palette::font(13), Palette::textSecondary(), this);
    subtitle->setContentsMargins(0, 0, 0, 6);
    column->addWidget(subtitle);

    m_volume = new PermissionRow(QStringLiteral("speaker.wave.2.fill"),
                                 QStringLiteral("Volume & brightness in the notch"),
                                 QStringLiteral("Replaces the system popups. Needs Accessibility."), this);
    column->addWidget(m_volume);
    connect(m_volume, &PermissionRow::allowClicked, this, [this] {
        m_settings.set(Keys::hudReplace, true);
        // Switches accessibility on; the poll notices.
        Platform::trust().requestAccessibility();
    });

    m_calendar = new PermissionRow(QStringLiteral("calendar"), QStringLiteral("Your next meeting"),
                                   QStringLiteral("Tuk nudges you five minutes before it starts."), this);
    column->addWidget(m_calendar);
    connect(m_calendar, &PermissionRow::allowClicked, this, [this] {
        if (m_parts.requestCalendar)
            m_parts.requestCalendar();
    });
    if (m_parts.watchCalendar)
        m_parts.watchCalendar(this, [this] { refreshCalendar(); });

    if (m_parts.agentsInstalled && m_parts.agentsInstalled()) {
        m_agents = new PermissionRow(
            QStringLiteral("sparkles"), QStringLiteral("Cheer on your AI agents"),
            QStringLiteral("Tuk works along with Claude Code, Codex, Grok and OpenCode, and "
                           "celebrates when they finish."),
            this);
        m_agents->setGranted(m_parts.agentsLinked && m_parts.agentsLinked());
        column->addWidget(m_agents);
        connect(m_agents, &PermissionRow::allowClicked, this, [this] {
            if (m_parts.linkAgents)
                m_parts.linkAgents();
            m_agents->setGranted(m_parts.agentsLinked && m_parts.agentsLinked());
        });
    }

    m_login = new PermissionRow(QStringLiteral("power"), QStringLiteral("Open at login"),
                                QStringLiteral("So Tuk is there every morning."), this);
    m_login->setGranted(LoginItem::isEnabled());
    column->addWidget(m_login);
    connect(m_login, &PermissionRow::allowClicked, this, [this] {
        LoginItem::registerItem();
        m_login->setGranted(LoginItem::isEnabled());
    });
    column->addStretch(1);

    m_title->setText(QStringLiteral("Give ") + m_parts.pet() + QStringLiteral(" some superpowers"));
    refreshCalendar();
    connect(m_trust, &TrustPoll::known, this, &PermissionsStep::refreshVolume);
    connect(m_trust, &TrustPoll::changed, this, [this] {
        refreshVolume();
        if (const auto& apply = m_hooks.applyHUD)
            apply();
    });
    m_settings.watch(Keys::hudReplace, this, [this] { refreshVolume(); });
}

QList<PermissionRow*> PermissionsStep::rows() const {
    return findChildren<PermissionRow*>(QString(), Qt::FindDirectChildrenOnly);
}

void PermissionsStep::refreshVolume() {
    // Ticked only while the display is on, not merely allowed.
    const bool trusted = m_trust->trusted().value_or(false);
    m_volume->setGranted(trusted && m_settings.value(Keys::hudReplace));
}

void PermissionsStep::refreshCalendar() {
    m_calendar->setGranted(m_parts.calendarAuthorized && m_parts.calendarAuthorized());
}

void PermissionsStep::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_trust->start();
}

void PermissionsStep::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_trust->stop();
}

} // namespace kivro
