#include "Kivro/Settings/SettingsView.h"

#include "Kivro/AI/AISettingsSection.h"
#include "Kivro/Agents/AgentsSettingsSection.h"
#include "Kivro/Calendar/CalendarModel.h"
#include "Kivro/Chat/RoutinesSettingsSection.h"
#include "Kivro/Clipboard/ClipboardModel.h"
#include "Kivro/Dictation/DictationSettingsSection.h"
#include "Kivro/Kit/Caption.h"
#include "Kivro/Kit/Palette.h"
#include "Kivro/Kit/Symbols.h"
#include "Kivro/Memory/MemorySettingsSection.h"
#include "Kivro/Pet/PetModel.h"
#include "Kivro/Pet/SkinLibrary.h"
#include "Kivro/Pet/TypingMonitor.h"
#include "Kivro/Platform/DesktopSession.h"
#include "Kivro/Platform/HotKeys.h"
#include "Kivro/Platform/Trust.h"
#include "Kivro/Settings/LoginItem.h"
#include "Kivro/Settings/Onboarding.h"
#include "Kivro/Settings/PetSettingsSection.h"
#include "Kivro/Settings/Settings.h"
#include "Kivro/Settings/SettingsHooks.h"
#include "Kivro/Settings/ShortcutNote.h"
#include "Kivro/Settings/TrustPoll.h"
#include "Kivro/Settings/Updater.h"
#include "Kivro/Settings/UpdatesSettingsSection.h"
#include "KivroCore/Support/Version.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProcess>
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
constexpr int kRowSpacing = 8;
// Drawn whole, as the window's other buttons look: a style sheet that only made room for the
// arrow would draw the rest in the light default.
const char* kMenuButtonStyle =
    "QToolButton { color: #EDEEF0; background: #34363B; border: 1px solid #24262A; border-radius: 3px;"
    " padding: 3px 24px 3px 10px; }"
    "QToolButton:hover { background: #3C3E44; }"
    "QToolButton:pressed, QToolButton:open { background: #2C2E32; }"
    "QToolButton::menu-indicator { subcontrol-origin: padding; subcontrol-position: center right; right: "
    "8px; }";
const QString kHudReplace = QStringLiteral("hudReplace");
const QString kReactToTyping = QStringLiteral("reactToTyping");
const QString kCalendarEnabled = QStringLiteral("calendarEnabled");

QWidget* valueRow(const QString& title, const QString& value, QWidget* parent,
                  QLabel** valueLabel = nullptr) {
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(new QLabel(title, row));
    line->addStretch(1);
    auto* label = new QLabel(value, row);
    label->setTextFormat(Qt::PlainText);
    label->setForegroundRole(QPalette::PlaceholderText);
    line->addWidget(label);
    if (valueLabel)
        *valueLabel = label;
    return row;
}

// One section on the rounded well that groups its rows.
class SectionCard final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override { Palette::paintWell(this, 12); }
};

} // namespace

SettingsView::SettingsView(QWidget* parent) : QWidget(parent), m_trust(new TrustPoll(kTrustPollMs, this)) {
    Settings& settings = Settings::shared();
    const SettingsHooks& hooks = SettingsHooks::shared();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    m_sections = new QVBoxLayout;
    m_sections->setSpacing(16);
    layout->addLayout(m_sections);

    // 1. Pet.
    m_pet = new PetSettingsSection(PetModel::shared(), SkinLibrary::shared(), settings, this);
    m_pet->setPrompt([this](bool on) {
        promptIfUntrusted(on);
        TypingMonitor::shared().apply();
    });
    embed(QStringLiteral("Pet"), m_pet);

    // 2. Notch: the notch controller and the basket follow the settings themselves.
    QWidget* notch = addSection(QStringLiteral("Notch"));
    addToggle(notch, QStringLiteral("notchEnabled"), true, QStringLiteral("Show Kivro in the notch"));
    addToggle(notch, QStringLiteral("notchAllDisplays"), false, QStringLiteral("Show on every display"));
    addToggle(notch, QStringLiteral("notchExpandOnHover"), true,
              QStringLiteral("Open when the pointer hovers over it"));
    if (hooks.basketAvailable)
        addToggle(notch, QStringLiteral("basketEnabled"), true,
                  QStringLiteral("Shake while dragging files to open a drop basket"));

    // 3. Music & Headphones.
    if (hooks.lyricsChanged || hooks.applyBluetooth) {
        QWidget* music = addSection(QStringLiteral("Music & Headphones"));
        QStringList footer;
        if (hooks.lyricsChanged) {
            addToggle(music, QStringLiteral("lyricsEnabled"), false,
                      QStringLiteral("Show synced lyrics under the song"), [](bool) {
                          if (const auto& changed = SettingsHooks::shared().lyricsChanged)
                              changed();
                      });
            const QString host =
                hooks.lyricsHost.isEmpty() ? QStringLiteral("the lyrics service") : hooks.lyricsHost;
            footer << QStringLiteral("Lyrics come from ") + host +
                          QStringLiteral(", which receives the song title and artist.");
        }
        if (hooks.applyBluetooth) {
            addToggle(music, QStringLiteral("airpodsHUD"), false,
                      QStringLiteral("Show headphone battery when they connect"), [](bool) {
                          if (const auto& apply = SettingsHooks::shared().applyBluetooth)
                              apply();
                      });
            footer << QStringLiteral("Headphone battery asks for Bluetooth access.");
        }
        addFooter(music, footer.join(QLatin1Char(' ')));
    }

    // 4. Volume & Brightness.
    if (hooks.applyHUD) {
        QWidget* volume = addSection(QStringLiteral("Volume & Brightness"));
        QCheckBox* hud =
            addToggle(volume, kHudReplace, false,
                      QStringLiteral("Show volume, brightness and Caps Lock in the notch"), [this](bool on) {
                          promptIfUntrusted(on);
                          if (const auto& apply = SettingsHooks::shared().applyHUD)
                              apply();
                          refreshWarning();
                      });
        m_warning = new QWidget(volume);
        auto* line = new QHBoxLayout(m_warning);
        line->setContentsMargins(0, 0, 0, 0);
        auto* icon = new QLabel(m_warning);
        icon->setPixmap(Symbols::pixmap(QStringLiteral("exclamationmark.triangle.fill"), 14,
                                        QColor(255, 149, 0), devicePixelRatioF()));
        line->addWidget(icon);
        line->addWidget(new QLabel(QStringLiteral("Needs Accessibility permission"), m_warning));
        line->addStretch(1);
        const QStringList command = accessibilitySettingsCommand();
        if (!command.isEmpty()) {
            m_openSettings = new QPushButton(QStringLiteral("Open Settings"), m_warning);
            line->addWidget(m_openSettings);
            connect(m_openSettings, &QPushButton::clicked, this, [command] {
                Platform::trust().requestAccessibility();
                QProcess::startDetached(command.first(), command.mid(1));
            });
        }
        volume->layout()->addWidget(m_warning);
        if (DesktopSession::isWayland()) {
            hud->setEnabled(false);
            addFooter(volume,
                      QStringLiteral("Off in this Wayland session: Wayland lets no app take the volume and "
                                     "brightness keys, so the desktop shows its own."))
                ->setObjectName(QStringLiteral("offInThisSession"));
        } else {
            addFooter(volume, QStringLiteral("Hold Alt+Shift while pressing a key for finer steps."));
        }
        refreshWarning();
    }

    // 5. Clipboard.
    QWidget* clipboard = addSection(QStringLiteral("Clipboard"));
    addToggle(clipboard, QString::fromLatin1(ClipboardModel::kEnabledKey), true,
              QStringLiteral("Keep clipboard history"));
    clipboard->layout()->addWidget(
        valueRow(QStringLiteral("Open clipboard"), QStringLiteral("Shift+Super+Space"), clipboard));
    m_clearHistory = new QPushButton(QStringLiteral("Clear History (keeps pinned)"), clipboard);
    auto* clearRow = new QHBoxLayout;
    clearRow->addWidget(m_clearHistory);
    clearRow->addStretch(1);
    static_cast<QVBoxLayout*>(clipboard->layout())->addLayout(clearRow);
    connect(m_clearHistory, &QPushButton::clicked, this, [] { ClipboardModel::shared().clearUnpinned(); });
    connect(&ClipboardModel::shared(), &ClipboardModel::historyChanged, this,
            &SettingsView::refreshClipboard);
    addFooter(clipboard,
              QStringLiteral("Stored only on this computer. Items that password managers mark as concealed "
                             "are never saved."));
    refreshClipboard();

    // 6–10. The features' own sections.
    embed(QStringLiteral("AI (beta)"), new AISettingsSection(this));
    embed(QStringLiteral("Dictation"), new DictationSettingsSection(this));
    embed(QStringLiteral("Briefs and nudges"), new RoutinesSettingsSection(settings, this));
    embed(QStringLiteral("Memory (beta)"), new MemorySettingsSection(this));
    embed(QStringLiteral("AI Agents"), new AgentsSettingsSection(this));

    // 11. Calendar.
    QWidget* calendar = addSection(QStringLiteral("Calendar"));
    CalendarModel& model = CalendarModel::shared();
    m_calendarToggle =
        addToggle(calendar, kCalendarEnabled, true, QStringLiteral("Show my next meeting"), [](bool on) {
            CalendarModel& model = CalendarModel::shared();
            if (!on)
                model.stop();
            else if (model.authorized() && CalendarModel::enabled(Settings::shared()))
                model.begin();
        });
    m_calendarAllow = new QWidget(calendar);
    auto* allowLine = new QHBoxLayout(m_calendarAllow);
    allowLine->setContentsMargins(0, 0, 0, 0);
    auto* allowText = new QLabel(QStringLiteral("Show your next meeting and get a nudge before it starts."),
                                 m_calendarAllow);
    allowText->setWordWrap(true);
    allowLine->addWidget(allowText, 1);
    auto* allow = new QPushButton(QStringLiteral("Allow\u2026"), m_calendarAllow);
    allowLine->addWidget(allow);
    calendar->layout()->addWidget(m_calendarAllow);
    m_calendarHint = makeCaption(QString(), calendar);
    calendar->layout()->addWidget(m_calendarHint);
    connect(allow, &QPushButton::clicked, this, [] { CalendarModel::shared().requestAccess(); });
    connect(&model, &CalendarModel::authorizedChanged, this, &SettingsView::refreshCalendar);
    connect(&model, &CalendarModel::hintChanged, this, &SettingsView::refreshCalendar);
    refreshCalendar();

    // 12. Focus Timer: new lengths apply to periods started afterwards.
    if (hooks.focusMinutes && hooks.restMinutes) {
        QWidget* focus = addSection(QStringLiteral("Focus Timer"));
        const auto stepper = [&](const QString& key, const QString& prefix, int low, int high, int step,
                                 int value) {
            auto* box = new QSpinBox(focus);
            box->setObjectName(key);
            box->setRange(low, high);
            box->setSingleStep(step);
            box->setPrefix(prefix);
            box->setSuffix(QStringLiteral(" min"));
            box->setValue(std::clamp(value, low, high));
            box->setKeyboardTracking(false);
            connect(box, &QSpinBox::valueChanged, this,
                    [key](int minutes) { Settings::shared().setInt(key, minutes); });
            auto* row = new QHBoxLayout;
            row->addWidget(box);
            row->addStretch(1);
            static_cast<QVBoxLayout*>(focus->layout())->addLayout(row);
            return box;
        };
        m_focus = stepper(QStringLiteral("focusMinutes"), QStringLiteral("Focus: "), 5, 120, 5,
                          hooks.focusMinutes());
        m_rest =
            stepper(QStringLiteral("restMinutes"), QStringLiteral("Break: "), 1, 30, 1, hooks.restMinutes());
    }

    // 13. General.
    QWidget* general = addSection(QStringLiteral("General"));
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
    connect(m_tour, &QPushButton::clicked, this, [] { Onboarding::show(); });
    general->layout()->addWidget(new ShortcutNote(Platform::hotKeys(), general));

    // 14. Updates.
    embed(QStringLiteral("Updates"), new UpdatesSettingsSection(Updater::shared(), this));

    // 15. About.
    QWidget* about = addSection(QStringLiteral("About"));
    const QString version = QString::fromUtf8(kVersion);
    about->layout()->addWidget(valueRow(QStringLiteral("Version"),
                                        version.isEmpty() ? QStringLiteral("\u2013") : version, about,
                                        &m_version));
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

    layout->addStretch(1);

    // Scrolling the form over a picker or a stepper scrolls the form; only a focused one turns.
    for (QWidget* control : findChildren<QWidget*>()) {
        if (qobject_cast<QComboBox*>(control) || qobject_cast<QAbstractSpinBox*>(control)) {
            control->setFocusPolicy(Qt::StrongFocus);
            control->installEventFilter(this);
        }
    }
    // A button that opens a menu keeps its arrow beside its title, clear of it.
    for (QToolButton* button : findChildren<QToolButton*>())
        if (button->popupMode() == QToolButton::InstantPopup && button->menu())
            button->setStyleSheet(QString::fromLatin1(kMenuButtonStyle));

    connect(m_trust, &TrustPoll::changed, this, &SettingsView::trustChanged);
    connect(m_trust, &TrustPoll::known, this, [this] { refreshWarning(); });
}

SettingsView::~SettingsView() = default;

QStringList SettingsView::accessibilitySettingsCommand() {
    if (QString gnome = QStandardPaths::findExecutable(QStringLiteral("gnome-control-center"));
        !gnome.isEmpty())
        return {gnome, QStringLiteral("universal-access")};
    if (QString kde = QStandardPaths::findExecutable(QStringLiteral("systemsettings")); !kde.isEmpty())
        return {kde, QStringLiteral("kcm_access")};
    return {};
}

QWidget* SettingsView::addSection(const QString& title) {
    auto* section = new QWidget(this);
    auto* column = new QVBoxLayout(section);
    column->addWidget(makeSectionHeader(title, section));
    return embed(title, section);
}

QWidget* SettingsView::embed(const QString& title, QWidget* section) {
    auto* card = new SectionCard(this);
    card->setProperty(kTitleProperty, title);
    auto* inside = new QVBoxLayout(card);
    inside->setContentsMargins(16, 14, 16, 16);
    inside->addWidget(section);
    // Every section keeps the same insets and rhythm, whoever built it.
    if (auto* rows = qobject_cast<QBoxLayout*>(section->layout())) {
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(kRowSpacing);
    }
    m_sections->addWidget(card);
    return section;
}

QCheckBox* SettingsView::addToggle(QWidget* section, const QString& key, bool fallback, const QString& title,
                                   std::function<void(bool)> changed) {
    auto* box = new QCheckBox(title, section);
    box->setObjectName(key);
    Settings& settings = Settings::shared();
    box->setChecked(settings.boolValue(key, fallback));
    section->layout()->addWidget(box);
    connect(box, &QCheckBox::toggled, this, [key, changed = std::move(changed)](bool on) {
        Settings::shared().setBool(key, on);
        if (changed)
            changed(on);
    });
    // The key may change elsewhere (the tour, the tools tab): the switch follows it.
    connect(&settings, &Settings::changed, box, [box, key, fallback](const QString& changedKey) {
        if (changedKey != key)
            return;
        const QSignalBlocker block(box);
        box->setChecked(Settings::shared().boolValue(key, fallback));
    });
    return box;
}

QLabel* SettingsView::addFooter(QWidget* section, const QString& text) {
    auto* footer = makeCaption(text, section);
    footer->setObjectName(QStringLiteral("footer"));
    section->layout()->addWidget(footer);
    return footer;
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

QCheckBox* SettingsView::toggle(const QString& key) const {
    return findChild<QCheckBox*>(key);
}

void SettingsView::promptIfUntrusted(bool on) {
    // Turning a switch off never asks.
    if (!on)
        return;
    // Before the poll's first answer, ask once here.
    const bool trusted =
        m_trust->trusted() ? *m_trust->trusted() : Platform::trust().isAccessibilityTrusted();
    if (!trusted)
        Platform::trust().requestAccessibility();
}

void SettingsView::trustChanged(bool) {
    if (const auto& apply = SettingsHooks::shared().applyHUD)
        apply();
    TypingMonitor::shared().apply();
    refreshWarning();
}

void SettingsView::refreshWarning() {
    if (!m_warning)
        return;
    // The media keys need only the keyboard watch, so the warning follows what that needs.
    const bool on = Settings::shared().boolValue(kHudReplace, false);
    m_warning->setVisible(on && !DesktopSession::isWayland() && !Platform::trust().canMonitorInput());
}

void SettingsView::refreshCalendar() {
    const bool authorized = CalendarModel::shared().authorized();
    m_calendarToggle->setVisible(authorized);
    m_calendarAllow->setVisible(!authorized);
    const QString hint = CalendarModel::shared().hint();
    m_calendarHint->setText(hint);
    m_calendarHint->setVisible(!authorized && !hint.isEmpty());
}

void SettingsView::refreshClipboard() {
    m_clearHistory->setEnabled(!ClipboardModel::shared().history().items.empty());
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
