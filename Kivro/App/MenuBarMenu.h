#pragma once

#include <QObject>

#include <memory>

class QMenu;
class QPoint;
class QSystemTrayIcon;

namespace kivro {

// The tray icon "Kivro" and its menu. The menu is rebuilt each time it is about to show, so its
// titles follow the app's state; items of features that are not built in are left out.
class MenuBarMenu final : public QObject {
    Q_OBJECT
public:
    explicit MenuBarMenu(QObject* parent = nullptr);
    ~MenuBarMenu() override;

    QMenu* menu() const { return m_menu.get(); }
    QSystemTrayIcon* tray() const { return m_tray; }

    // Shows the icon in the tray. False, after one line on stderr, when the desktop has none.
    bool install();
    void rebuild();
    // The right click on the notch: shows the menu at `globalPos` when the desktop has no tray,
    // where the icon would otherwise be the only way to it; with a tray it does nothing.
    void popupFromNotch(const QPoint& globalPos);

private:
    std::unique_ptr<QMenu> m_menu;
    QSystemTrayIcon* m_tray;
};

} // namespace kivro
