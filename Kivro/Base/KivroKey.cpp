#include "Kivro/Base/KivroKey.h"

#include "Kivro/Base/AppActions.h"
#include "Kivro/Base/HUDModel.h"
#include "Kivro/Base/PaletteColors.h"
#include "Kivro/Base/SettingKeys.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Platform/Trust.h"

namespace kivro {

KivroKey::KivroKey(Settings& settings, const AppActions& actions, HUDModel& hud, QObject* parent)
    : QObject(parent), m_settings(settings), m_actions(actions), m_hud(hud) {
    settings.watch(Keys::kivroKeyEnabled, this, [this] { apply(); });
}

KivroKey::~KivroKey() {
    remove();
}

bool KivroKey::enabled(const Settings& settings) {
    return settings.value(Keys::kivroKeyEnabled);
}

void KivroKey::apply() {
    // The desktop is asked only when the feature is on.
    if (enabled(m_settings) && Platform::trust().canMonitorInput())
        install();
    else
        remove();
}

void KivroKey::install() {
    if (m_installed)
        return;
    KeyMonitor& monitor = Platform::keyMonitor();
    if (!monitor.install())
        return;
    m_installed = true;
    m_connection = connect(&monitor, &KeyMonitor::keyEvent, this, &KivroKey::handle);
}

void KivroKey::remove() {
    if (m_installed) {
        disconnect(m_connection);
        Platform::keyMonitor().remove();
        m_installed = false;
    }
    m_ticker.reset();
}

void KivroKey::handle(KeyMonitor::Event event) {
    const double t = Platform::clock().now();
    KivroKeyEvent input = KivroKeyEvent::otherKey(t);
    if (event == KeyMonitor::Event::SpecialDown || event == KeyMonitor::Event::SpecialUp) {
        const bool down = event == KeyMonitor::Event::SpecialDown;
        // A repeat of the known state (key repeat, a doubled event) is no news.
        if (down == m_rightOptionDown)
            return;
        m_rightOptionDown = down;
        input = down ? KivroKeyEvent::down(t) : KivroKeyEvent::up(t);
    }
    dispatch(m_machine.handle(input));
    updateTicker();
}

void KivroKey::updateTicker() {
    if (m_machine.needsTicks() && m_installed) {
        if (!m_ticker) {
            m_ticker = Platform::clock().schedule(kTickInterval, true, [this] {
                dispatch(m_machine.handle(KivroKeyEvent::tick(Platform::clock().now())));
                updateTicker();
            });
        }
    } else {
        m_ticker.reset();
    }
}

void KivroKey::startDictation(const AppActions& actions, HUDModel& hud, bool locked) {
    if (actions.startDictation && actions.startDictation(locked))
        return;
    hud.show({QStringLiteral("mic.slash.fill"), std::nullopt, QStringLiteral("Needs speech engine"),
              Palette::gold()},
             kHudSeconds);
}

void KivroKey::dispatch(std::optional<KivroKeyAction> action) {
    if (!action)
        return;
    const AppActions& actions = m_actions;
    const bool recording = actions.dictationIsRecording && actions.dictationIsRecording();
    switch (action->kind()) {
    case KivroKeyAction::Kind::holdBegan:
        if (!recording)
            startDictation(m_actions, m_hud, action->locked());
        break;
    case KivroKeyAction::Kind::tap:
        if (recording && actions.finishDictation)
            actions.finishDictation();
        else if (!recording && actions.runWriteAction)
            actions.runWriteAction();
        break;
    case KivroKeyAction::Kind::doubleTap:
        if (recording && actions.finishDictation)
            actions.finishDictation();
        else if (!recording && actions.beginEditSession)
            actions.beginEditSession();
        break;
    case KivroKeyAction::Kind::holdEnded:
        if (recording && !(actions.dictationIsLocked && actions.dictationIsLocked()) &&
            actions.finishDictation)
            actions.finishDictation();
        break;
    case KivroKeyAction::Kind::cancelled:
        break;
    }
}

} // namespace kivro
