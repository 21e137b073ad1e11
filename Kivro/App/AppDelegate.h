#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace kivro {

class AppParts;
class HotKeyTable;
struct KeyChord;
class Settings;
enum class ShortcutId : std::uint32_t;
class SignalBridge;

// Brings the app's services up in their fixed order once the event loop runs, takes the files
// handed to the app, and runs the shutdown steps exactly once, whether the app quits or gets
// SIGTERM or SIGINT.
class AppDelegate final : public QObject {
    Q_OBJECT
public:
    struct Step {
        QString name;
        std::function<void()> run;
    };

    AppDelegate(QStringList arguments, AppParts& parts, QObject* parent = nullptr);
    ~AppDelegate() override;

    // Catches the two signals, then runs the launch steps in order.
    void applicationDidFinishLaunching();
    // Files handed to the app: each pet-skin file goes to the skin library, in the order given.
    void applicationOpen(const QStringList& files);
    // The shutdown steps; runs once however often it is called.
    void applicationWillTerminate();

    // The steps present in this build, in the order they run.
    std::vector<Step> launchSteps();
    std::vector<Step> shutdownSteps();

    // Whether the welcome tour should open for these arguments and settings.
    static bool wantsWelcomeTour(const QStringList& arguments, const Settings& settings);

    // Runs the key action named `name` (a ShortcutAction's name), as its key would; false for an
    // unknown name.
    bool runShortcutAction(const QString& name);

    // The ids of the hot keys that registered, in order; they live as long as the delegate.
    const std::vector<std::uint32_t>& hotKeys() const;

    // What ends the process after a signal's shutdown (the event loop's exit by default).
    void setExitHandler(std::function<void(int)> handler) { m_exit = std::move(handler); }

signals:
    // "launch:<step>" and "shutdown:<step>" as each step starts, for logs and checks.
    void stepRan(const QString& name);

private:
    void setUpSignals();
    void onSignal(int signalNumber);
    void record(const QString& name);
    void registerHotKey(const KeyChord& chord, ShortcutId which);
    void runShortcutAction(std::uint32_t id);

    QStringList m_arguments;
    AppParts& m_parts;
    Settings& m_settings;
    std::unique_ptr<SignalBridge> m_signals;
    std::unique_ptr<HotKeyTable> m_hotKeys;
    std::function<void(int)> m_exit;
    bool m_terminated = false;
};

} // namespace kivro
