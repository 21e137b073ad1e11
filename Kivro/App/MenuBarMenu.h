#pragma once

#include <QObject>

#include <functional>
#include <memory>

class QMenu;
class QPoint;
class QSystemTrayIcon;

namespace kivro {

struct AppActions;
class KeepAwake;
class NotchHost;
class FocusTimer;
class HUDModel;
class PetModel;
class SkinLibrary;
class Updater;

// The tray icon "Kivro" and its menu. The menu is rebuilt each time it is about to show, so its
// titles follow the app's state; items of features that are not built in are left out.
class MenuBarMenu final : public QObject {
    Q_OBJECT
public:
    // What the menu shows and reaches; the notch and the updater are asked for only when an item
    // that needs them runs or the menu is built.
    struct Environment {
        AppActions& actions;
        PetModel& pet;
        HUDModel& hud;
        KeepAwake& keepAwake;
        std::function<NotchHost&()> notch;
        std::function<Updater&()> updater;
        // Made on the menu's first showing, as the timer's entry is.
        std::function<FocusTimer&()> focusTimer;
        // Where the shared card finds the pet's skin.
        std::function<const SkinLibrary&()> skins;
    };

    explicit MenuBarMenu(Environment env, QObject* parent = nullptr);
    ~MenuBarMenu() override;

    QMenu* menu() const { return m_menu.get(); }
    QSystemTrayIcon* tray() const { return m_tray; }

    // Shows the icon in the tray. False, after one line on stderr, when the desktop has none.
    bool install();
    void rebuild();
    // The right click on the notch: shows the menu at `globalPos`, tray or not (on a desktop
    // without one it is the only way to the menu).
    void popupFromNotch(const QPoint& globalPos);

private:
    Environment m_env;
    std::unique_ptr<QMenu> m_menu;
    QSystemTrayIcon* m_tray;
};

} // namespace kivro
