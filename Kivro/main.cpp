#include "Kivro/Shell/Logging.h"
#include "Kivro/Shell/SignalBridge.h"

#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>

#include <csignal>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Kivro");
    QApplication::setQuitOnLastWindowClosed(false);
    kivro::installCoreLogSink();

    kivro::SignalBridge signalBridge({SIGTERM, SIGINT});
    QObject::connect(&signalBridge, &kivro::SignalBridge::received, &app, [] { QApplication::exit(0); });

    QSystemTrayIcon tray;
    QMenu menu;
    menu.addAction("Quit Kivro", &app, &QApplication::quit);
    tray.setContextMenu(&menu);
    tray.setToolTip("Kivro");
    tray.setIcon(QIcon::fromTheme("face-smile"));
    if (QSystemTrayIcon::isSystemTrayAvailable())
        tray.show();

    return QApplication::exec();
}
