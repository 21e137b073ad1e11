#include "Kivro/Pet/TypingMonitor.h"

#include "Kivro/Base/SettingKeys.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Pet/PetModel.h"
#include "Kivro/Platform/DesktopSession.h"
#include "Kivro/Platform/KeyPresses.h"
#include "Kivro/Platform/Trust.h"

#include <QGuiApplication>

namespace kivro {

TypingMonitor::TypingMonitor(Settings& settings, PetModel& pet, QObject* parent)
    : QObject(parent), m_settings(settings), m_pet(pet) {
    m_settings.watch(Keys::reactToTyping, this, [this] { apply(); });
}

void TypingMonitor::apply() {
    KeyPresses& keys = Platform::keyPresses();
    // Wayland lets no app see the keys pressed in other apps.
    const bool on = m_settings.value(Keys::reactToTyping) && !DesktopSession::isWayland();
    if (on && Platform::trust().canMonitorInput()) {
        if (m_installed)
            return;
        if (!keys.install())
            return;
        connect(&keys, &KeyPresses::pressed, this, &TypingMonitor::pressed);
        m_installed = true;
        return;
    }
    if (!m_installed)
        return;
    disconnect(&keys, &KeyPresses::pressed, this, &TypingMonitor::pressed);
    keys.remove();
    m_installed = false;
}

void TypingMonitor::pressed() {
    // What is typed into our own windows is not counted. Only a window of ours that holds the
    // keyboard says so: the application state stays "active" for good once our active window is
    // hidden (closing Settings), although the keys then go to other apps.
    if (QGuiApplication::focusWindow())
        return;
    m_pet.keyPressed();
}

} // namespace kivro
