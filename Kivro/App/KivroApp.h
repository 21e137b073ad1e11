#pragma once

#include <QObject>
#include <QStringList>

namespace kivro {

class AppDelegate;
class AppParts;
class Features;
class MenuBarMenu;

// The application: its delegate, which runs the launch and shutdown, and its two faces, the
// tray menu and the settings window (shown on demand).
class KivroApp final : public QObject {
    Q_OBJECT
public:
    KivroApp(AppParts& parts, const QStringList& arguments, QObject* parent = nullptr);
    ~KivroApp() override;

    AppDelegate& delegate() const { return *m_delegate; }

    // Puts the icon in the tray and, in the event loop's first turn, runs the launch and then
    // opens `files` and runs the key action `action` (a name, or empty). Quitting the application
    // runs the shutdown steps.
    void start(const QStringList& files, const QString& action = {});

    // The program's entry.
    static int main(int argc, char** argv);

private:
    AppParts& m_parts;
    AppDelegate* m_delegate;
    MenuBarMenu* m_menuBar;
    Features* m_features;
};

} // namespace kivro
