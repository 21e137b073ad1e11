#include "Kivro/Settings/SettingsView.h"

#include "Kivro/Base/SettingKeys.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Base/SettingsPages.h"
#include "Kivro/Base/TrustPoll.h"
#include "Kivro/Kit/Caption.h"
#include "Kivro/Kit/Palette.h"
#include "Kivro/Kit/SettingsRows.h"
#include "Kivro/Platform/DesktopScreenshot.h"
#include "Kivro/Platform/DesktopSession.h"
#include "Kivro/Platform/HotKeys.h"
#include "Kivro/Settings/LoginItem.h"
#include "Kivro/Settings/OffInSessionNote.h"
#include "Kivro/Settings/SettingsHooks.h"
#include "Kivro/Settings/ShortcutNote.h"
#include "Kivro/Settings/Updater.h"
#include "Kivro/Settings/UpdatesSettingsSection.h"
#include "KivroCore/Support/Version.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStandardPaths>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#ifndef KIVRO_DOWNLOAD_URL
#define KIVRO_DOWNLOAD_URL "https://nelu.com/kivro"
#endif

namespace kivro {

namespace {

const char* kTitleProperty = "sectionTitle";
const char* kPlaceProperty = "sectionPlace";
constexpr int kRowSpacing = 8;
// Drawn whole, as the window's other buttons look: a style sheet that only made room for the
// arrow would draw the rest in the light default.
const char* kMenuButtonStyle =
    "QToolButton { color: #EDEEF0; background: #34363B; border: 1px solid #24262A; border-radius: 3px;"
    " padding: 5px 28px 5px 14px; }"
    "QToolButton:hover { background: #3C3E44; }"
    "QToolButton:pressed, QToolButton:open { background: #2C2E32; }"
    "QToolButton::menu-indicator { subcontrol-origin: padding; subcontrol-position: center right; right: "
    "8px; }";
// One section on the rounded well that groups its rows.
class SectionCard final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override { Palette::paintWell(this, 12); }
};

} // namespace

SettingsView::SettingsView(const SettingsEnvironment& env, const SettingsPages& pages, QWidget* parent)
    : QWidget(parent), m_env(env), m_pages(pages), m_trust(new TrustPoll(kTrustPollMs, this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    m_sections = new QVBoxLayout;
    m_sections->setSpacing(16);
    layout->addLayout(m_sections);

    // The window's own sections and the features', each in its place.
    std::vector<SettingsPages::Page> all = pages.pages();
    all.push_back({SettingsPlace::notch, QStringLiteral("Notch"),
                   [this](TrustPoll&, QWidget*) { return makeNotch(); }});
    all.push_back({SettingsPlace::general, QStringLiteral("General"),
                   [this](TrustPoll&, QWidget*) { return makeGeneral(); }});
    all.push_back({SettingsPlace::updates, QStringLiteral("Updates"), [this](TrustPoll&, QWidget* parent) {
                       return new UpdatesSettingsSection(m_env.updater(), parent);
                   }});
    all.push_back({SettingsPlace::about, QStringLiteral("About"),
                   [this](TrustPoll&, QWidget*) { return makeAbout(); }});
    std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.place < b.place; });
    for (const SettingsPages::Page& page : all)
        if (QWidget* made = page.make(*m_trust, this))
            embed(page, made);

    layout->addStretch(1);

    // Scrolling the form over a picker or a stepper scrolls the form; only a focused one turns.
    for (QWidget* control : findChildren<QWidget*>()) {
        if (qobject_cast<QComboBox*>(control) || qobject_cast<QAbstractSpinBox*>(control)) {
            control->setFocusPolicy(Qt::StrongFocus);
            control->installEventFilter(this);
        }
    }
    // Every stepper and time picker of the form is one width: the widest one's.
    const QList<QAbstractSpinBox*> steppers = findChildren<QAbstractSpinBox*>();
    int stepperWidth = 0;
    for (QAbstractSpinBox* stepper : steppers) {
        stepper->ensurePolished();
        stepperWidth = std::max(stepperWidth, stepper->sizeHint().width());
    }
    for (QAbstractSpinBox* stepper : steppers)
        stepper->setFixedWidth(stepperWidth);
    // A button that opens a menu keeps its arrow beside its title, clear of it.
    for (QToolButton* button : findChildren<QToolButton*>())
        if (button->popupMode() == QToolButton::InstantPopup && button->menu())
            button->setStyleSheet(QString::fromLatin1(kMenuButtonStyle));

    connect(m_trust, &TrustPoll::changed, this, &SettingsView::trustChanged);
}

SettingsView::~SettingsView() = default;

QWidget* SettingsView::makeNotch() {
    // The notch controller and the basket follow the settings themselves.
    Settings& settings = m_env.settings;
    QWidget* notch = newSection(QStringLiteral("Notch"));
    SettingsRows::addToggle(settings, notch, Keys::notchEnabled, QStringLiteral("Show Kivro in the notch"));
    SettingsRows::addToggle(settings, notch, Keys::notchAllDisplays, QStringLiteral("Show on every display"));
    SettingsRows::addToggle(settings, notch, Keys::notchExpandOnHover,
                            QStringLiteral("Open when the pointer hovers over it"));
    if (m_env.hooks.basketAvailable)
        SettingsRows::addToggle(settings, notch, Keys::basketEnabled,
                                QStringLiteral("Shake while dragging files to open a drop basket"));
    return notch;
}

QWidget* SettingsView::makeGeneral() {
    QWidget* general = newSection(QStringLiteral("General"));
    m_login = new QCheckBox(QStringLiteral("Open at login"), general);
    m_login->setObjectName(QStringLiteral("launchAtLogin"));
    m_login->setChecked(LoginItem::isEnabled());
    general->layout()->addWidget(m_login);
    connect(m_login, &QCheckBox::toggled, this, [this](bool on) {
        const bool done = on ? LoginItem::registerItem() : LoginItem::unregisterItem();
        if (!done) {
            const QSignalBlocker block(m_login);
            m_login->setChecked(LoginItem::isEnabled());
        }
    });
    m_tour = new QPushButton(QStringLiteral("Show Welcome Tour\u2026"), general);
    auto* tourRow = new QHBoxLayout;
    tourRow->addWidget(m_tour);
    tourRow->addStretch(1);
    static_cast<QVBoxLayout*>(general->layout())->addLayout(tourRow);
    connect(m_tour, &QPushButton::clicked, this, [this] {
        if (m_env.showWelcomeTour)
            m_env.showWelcomeTour();
    });
    general->layout()->addWidget(new ShortcutNote(Platform::hotKeys(), general));
    // On X11 the tools read the screen themselves: the desktop is not asked.
    general->layout()->addWidget(new OffInSessionNote(
        DesktopSession::isWayland() ? &Platform::desktopScreenshot() : nullptr, general));

    return general;
}

QWidget* SettingsView::makeAbout() {
    QWidget* about = newSection(QStringLiteral("About"));
    const QString version = QString::fromUtf8(kVersion);
    about->layout()->addWidget(SettingsRows::valueRow(QStringLiteral("Version"),
                                                      version.isEmpty() ? QStringLiteral("\u2013") : version,
                                                      about, &m_version));
    const QUrl page(QStringLiteral(KIVRO_DOWNLOAD_URL));
    auto* link = new QLabel(about);
    link->setTextFormat(Qt::RichText);
    // Rich text takes its link colour from the application, not from the window's palette.
    link->setText(QStringLiteral("<a href=\"%1\" style=\"color: %3\">%2</a>")
                      .arg(page.toString(QUrl::FullyEncoded).toHtmlEscaped(), page.host().toHtmlEscaped(),
                           Palette::accent().name()));
    link->setOpenExternalLinks(true);
    link->setTextInteractionFlags(Qt::TextBrowserInteraction);
    about->layout()->addWidget(link);
    m_credits = makeCaption(QStringLiteral("Kivro and Tuk are made by Nelu. All rights reserved."), about);
    about->layout()->addWidget(m_credits);

    return about;
}

QWidget* SettingsView::newSection(const QString& title) {
    auto* section = new QWidget(this);
    SettingsRows::begin(section, title);
    return section;
}

void SettingsView::embed(const SettingsPages::Page& page, QWidget* section) {
    auto* card = new SectionCard(this);
    card->setProperty(kTitleProperty, page.title);
    card->setProperty(kPlaceProperty, static_cast<int>(page.place));
    auto* inside = new QVBoxLayout(card);
    inside->setContentsMargins(16, 14, 16, 16);
    inside->addWidget(section);
    // Every section keeps the same insets and rhythm, whoever built it.
    if (auto* rows = qobject_cast<QBoxLayout*>(section->layout())) {
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(kRowSpacing);
    }
    m_sections->addWidget(card);
}

QStringList SettingsView::sectionTitles() const {
    QStringList titles;
    for (int i = 0; i < m_sections->count(); ++i)
        if (QWidget* w = m_sections->itemAt(i)->widget())
            titles << w->property(kTitleProperty).toString();
    return titles;
}

QWidget* SettingsView::section(const QString& title) const {
    for (int i = 0; i < m_sections->count(); ++i)
        if (QWidget* w = m_sections->itemAt(i)->widget();
            w && w->property(kTitleProperty).toString() == title)
            return w;
    return nullptr;
}

QWidget* SettingsView::section(SettingsPlace place) const {
    for (int i = 0; i < m_sections->count(); ++i)
        if (QWidget* w = m_sections->itemAt(i)->widget();
            w && w->property(kPlaceProperty) == QVariant(static_cast<int>(place)))
            return w;
    return nullptr;
}

QString SettingsView::sectionTitle(const QWidget* card) {
    return card->property(kTitleProperty).toString();
}

QCheckBox* SettingsView::toggle(const QString& key) const {
    return findChild<QCheckBox*>(key);
}

void SettingsView::trustChanged(bool) {
    if (const auto& apply = m_env.hooks.applyHUD)
        apply();
    m_pages.trustChanged();
}

bool SettingsView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Wheel && watched->isWidgetType() &&
        !static_cast<QWidget*>(watched)->hasFocus()) {
        // Left unaccepted, the wheel goes on to the scroll area.
        event->ignore();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void SettingsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_trust->start();
}

void SettingsView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_trust->stop();
}

} // namespace kivro
