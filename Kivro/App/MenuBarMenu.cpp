#include "Kivro/App/MenuBarMenu.h"

#include "Kivro/App/FocusTimerPlug.h"
#include "Kivro/Base/AppActions.h"
#include "Kivro/Base/NotchHost.h"
#include "Kivro/Base/SessionKeys.h"
#include "Kivro/Kit/Symbols.h"
#include "Kivro/Media/KeepAwake.h"
#include "Kivro/Pet/PetCard.h"
#include "Kivro/Pet/PetModel.h"
#include "Kivro/Platform/HotKeys.h"
#include "Kivro/Settings/Updater.h"
#include "KivroCore/Mascot/Species.h"

#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QFile>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>

#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

namespace kivro {

namespace {
QIcon trayIcon() {
    const QString bundled = QStringLiteral(":/kivro/kivro.svg");
    if (QFile::exists(bundled))
        return QIcon(bundled);
    return Symbols::icon(QStringLiteral("face.smiling.inverse"));
}

struct Item {
    QString title;
    std::function<void()> action;
    QKeySequence shortcut = {};
    // Present for a toggle: its state.
    std::optional<bool> checked = {};
    bool enabled = true;
};
} // namespace

MenuBarMenu::MenuBarMenu(Environment env, QObject* parent)
    : QObject(parent), m_env(std::move(env)), m_menu(std::make_unique<QMenu>()),
      m_tray(new QSystemTrayIcon(this)) {
    m_tray->setIcon(trayIcon());
    m_tray->setToolTip(QStringLiteral("Kivro"));
    m_tray->setContextMenu(m_menu.get());
    connect(m_menu.get(), &QMenu::aboutToShow, this, &MenuBarMenu::rebuild);
    // A plain click on the icon opens the same menu, as on a menu bar.
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            m_menu->popup(QCursor::pos());
    });
    rebuild();
}

MenuBarMenu::~MenuBarMenu() = default;

bool MenuBarMenu::install() {
    m_tray->show();
    if (QSystemTrayIcon::isSystemTrayAvailable())
        return true;
    std::fputs("Kivro: this desktop has no system tray; right-click the notch for Kivro's menu\n", stderr);
    return false;
}

void MenuBarMenu::popupFromNotch(const QPoint& globalPos) {
    m_menu->popup(globalPos);
}

void MenuBarMenu::rebuild() {
    m_menu->clear();
    const AppActions& actions = m_env.actions;
    std::vector<std::vector<Item>> groups(3);
    PetModel& pet = m_env.pet;
    // The user's name for the pet: an "&" in it is text, not a mnemonic.
    const QString name = QString(pet.name()).replace('&', QStringLiteral("&&"));
    groups[0].push_back({name + QStringLiteral(" \u00B7 ") +
                             QString::fromStdString(displayName(pet.genome().species)) +
                             QStringLiteral(" \u00B7 Level ") + QString::number(pet.brain().stats.level()),
                         nullptr});
    groups[0].push_back({QStringLiteral("Pet ") + name, [this] { m_env.pet.send(MascotSignal::petted()); }});
    groups[0].push_back({QStringLiteral("Share ") + name + QStringLiteral("'s Card\u2026"),
                         [this] { PetCard::share(m_env.pet, m_env.skins(), m_env.hud); }});
    // The key as the session has it, which a key sequence cannot always spell ("… in X11 apps"):
    // after a tab, the menu's shortcut column shows it as text.
    const QString clipboardKey =
        SessionKeys::menuShortcut(SessionKeys::action("clipboard"), Platform::hotKeys());
    groups[1].push_back({QStringLiteral("Open Clipboard") +
                             (clipboardKey.isEmpty() ? QString() : QStringLiteral("\t") + clipboardKey),
                         [this] { m_env.notch().open(NotchTab::clipboard, true); }});
    groups[1].push_back(
        {QStringLiteral("Open Shelf"), [this] { m_env.notch().open(NotchTab::shelf, false); }});
    groups[1].push_back(
        {focusTimerMenuTitle(m_env.focusTimer()), [this] { toggleFocusTimer(m_env.focusTimer()); }});
    groups[1].push_back({QStringLiteral("Keep Awake"),
                         [this] { m_env.keepAwake.set(!m_env.keepAwake.isOn()); },
                         {},
                         m_env.keepAwake.isOn()});
    if (actions.showWelcomeTour)
        groups[2].push_back(
            {QStringLiteral("Welcome Tour\u2026"), [this] { m_env.actions.showWelcomeTour(); }});
    Item update{QStringLiteral("Check for Updates\u2026"), [this] { m_env.updater().checkForUpdates(); }};
    update.enabled = m_env.updater().canCheckForUpdates();
    groups[2].push_back(update);
    if (actions.showMemory)
        groups[2].push_back({QStringLiteral("Memory\u2026"), [this] { m_env.actions.showMemory(); }});
    groups[2].push_back({QStringLiteral("Settings\u2026"),
                         [this] {
                             if (m_env.actions.showSettings)
                                 m_env.actions.showSettings(std::nullopt);
                         },
                         QKeySequence(Qt::CTRL | Qt::Key_Comma)});
    groups[2].push_back(
        {QStringLiteral("Quit Kivro"), [] { QCoreApplication::quit(); }, QKeySequence(Qt::CTRL | Qt::Key_Q)});

    bool first = true;
    for (const auto& group : groups) {
        if (group.empty())
            continue;
        if (!first)
            m_menu->addSeparator();
        first = false;
        for (const Item& item : group) {
            QAction* action = m_menu->addAction(item.title);
            if (!item.shortcut.isEmpty())
                action->setShortcut(item.shortcut);
            if (item.checked) {
                action->setCheckable(true);
                action->setChecked(*item.checked);
            }
            if (item.action)
                connect(action, &QAction::triggered, this, item.action);
            action->setEnabled(item.action && item.enabled);
        }
    }
}

} // namespace kivro
