#pragma once

#include "Kivro/Media/MediaController.h"
#include "Kivro/Platform/fake/FakeBacklight.h"
#include "Kivro/Platform/fake/FakeBluetoothAudio.h"
#include "Kivro/Platform/fake/FakeCalendarStore.h"
#include "Kivro/Platform/fake/FakeClock.h"
#include "Kivro/Platform/fake/FakeDisplaySleep.h"
#include "Kivro/Platform/fake/FakeHotKeys.h"
#include "Kivro/Platform/fake/FakeKeyMonitor.h"
#include "Kivro/Platform/fake/FakeLockEvents.h"
#include "Kivro/Platform/fake/FakeNotifications.h"
#include "Kivro/Platform/fake/FakePointerMonitor.h"
#include "Kivro/Platform/fake/FakeProductPaths.h"
#include "Kivro/Platform/fake/FakeScreens.h"
#include "Kivro/Platform/fake/FakeSoundServer.h"
#include "Kivro/Platform/fake/FakeSounds.h"
#include "Kivro/Platform/fake/FakeSystemWake.h"
#include "Kivro/Platform/fake/FakeTrust.h"
#include "Kivro/Platform/fake/FakeWindowSystem.h"

#include <memory>

namespace kivro::test {

// One 1920 × 1080 display with no panels, as the test rig's.
inline ScreenInfo mainDisplay() {
    return {1, QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1080)};
}

// Every desktop service replaced by a fake the test drives; the raw pointers stay valid until the
// next install.
struct FakeDesktop {
    FakeClock* clock = nullptr;
    FakeScreens* screens = nullptr;
    FakePointerMonitor* pointer = nullptr;
    FakeWindowSystem* windows = nullptr;
    FakeKeyMonitor* keys = nullptr;
    FakeHotKeys* hotKeys = nullptr;
    FakeTrust* trust = nullptr;
    FakeSounds* sounds = nullptr;
    FakeNotifications* notifications = nullptr;
    FakeSystemWake* wake = nullptr;
    FakeSoundServer* sound = nullptr;
    FakeBacklight* backlight = nullptr;
    FakeDisplaySleep* displaySleep = nullptr;
    FakeLockEvents* lockEvents = nullptr;
    FakeBluetoothAudio* bluetooth = nullptr;

    static FakeDesktop install(QList<ScreenInfo> displays = {mainDisplay()}) {
        FakeDesktop d;
        auto clock = std::make_unique<FakeClock>();
        auto screens = std::make_unique<FakeScreens>(displays);
        auto pointer = std::make_unique<FakePointerMonitor>();
        auto windows = std::make_unique<FakeWindowSystem>();
        auto keys = std::make_unique<FakeKeyMonitor>();
        auto hotKeys = std::make_unique<FakeHotKeys>();
        auto trust = std::make_unique<FakeTrust>();
        auto notifications = std::make_unique<FakeNotifications>();
        auto wake = std::make_unique<FakeSystemWake>();
        d.clock = clock.get();
        d.screens = screens.get();
        d.pointer = pointer.get();
        d.windows = windows.get();
        d.keys = keys.get();
        d.hotKeys = hotKeys.get();
        d.trust = trust.get();
        auto sounds = std::make_unique<FakeSounds>();
        d.sounds = sounds.get();
        Platform::setSounds(std::move(sounds));
        d.notifications = notifications.get();
        d.wake = wake.get();
        Platform::setClock(std::move(clock));
        Platform::setCalendarStore(std::make_unique<FakeCalendarStore>());
        Platform::setScreens(std::move(screens));
        Platform::setPointerMonitor(std::move(pointer));
        Platform::setWindowSystem(std::move(windows));
        Platform::setKeyMonitor(std::move(keys));
        Platform::setHotKeys(std::move(hotKeys));
        Platform::setTrust(std::move(trust));
        Platform::setNotifications(std::move(notifications));
        Platform::setSystemWake(std::move(wake));
        auto sound = std::make_unique<FakeSoundServer>();
        d.sound = sound.get();
        Platform::setSoundServer(std::move(sound));
        auto backlight = std::make_unique<FakeBacklight>();
        d.backlight = backlight.get();
        Platform::setBacklight(std::move(backlight));
        auto displaySleep = std::make_unique<FakeDisplaySleep>();
        d.displaySleep = displaySleep.get();
        Platform::setDisplaySleep(std::move(displaySleep));
        auto lockEvents = std::make_unique<FakeLockEvents>();
        d.lockEvents = lockEvents.get();
        Platform::setLockEvents(std::move(lockEvents));
        auto bluetooth = std::make_unique<FakeBluetoothAudio>();
        d.bluetooth = bluetooth.get();
        Platform::setBluetoothAudio(std::move(bluetooth));
        return d;
    }
};

} // namespace kivro::test
