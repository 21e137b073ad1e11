#include "Kivro/Media/SystemEvents.h"

#include "Kivro/Base/HUDModel.h"
#include "Kivro/Base/SettingKeys.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Kit/Palette.h"
#include "Kivro/Platform/BluetoothAudio.h"
#include "Kivro/Platform/LockEvents.h"

#include <algorithm>

namespace kivro {

namespace {
constexpr double kGreetingSeconds = 2.5;
constexpr double kBatterySeconds = 3;
} // namespace

SystemEvents::SystemEvents(Settings& settings, HUDModel& hud, QObject* parent)
    : QObject(parent), m_settings(settings), m_hud(hud) {}

SystemEvents::~SystemEvents() = default;

void SystemEvents::start() {
    if (m_started)
        return;
    m_started = true;
    LockEvents& lock = Platform::lockEvents();
    connect(&lock, &LockEvents::lockChanged, this, [this](bool locked) {
        if (locked)
            screenLocked();
        else
            screenUnlocked();
    });
    lock.start();
    connect(&Platform::bluetoothAudio(), &BluetoothAudio::connected, this, &SystemEvents::deviceConnected);
    // The switch takes effect however it was flipped; applying twice registers once.
    m_settings.watch(Keys::airpodsHUD, this, [this] { applyBluetooth(); });
    applyBluetooth();
}

void SystemEvents::applyBluetooth() {
    Platform::bluetoothAudio().setWatching(m_settings.value(Keys::airpodsHUD));
}

void SystemEvents::screenLocked() {
    m_lock.locked(Platform::clock().date());
}

void SystemEvents::screenUnlocked() {
    if (!m_lock.unlocked(Platform::clock().date()))
        return;
    emit petSignal(MascotSignal::welcomeBack());
    m_hud.show({QStringLiteral("hand.wave.fill"), std::nullopt, QStringLiteral("Hi!"), Palette::accent()},
               kGreetingSeconds);
}

void SystemEvents::deviceConnected(const QString& device, std::optional<std::uint32_t> deviceClass,
                                   const QString& alias, const QString& name) {
    if (!HeadphoneNotice::isAudio(deviceClass))
        return;
    const std::string shownName = HeadphoneNotice::name(alias.toStdString(), name.toStdString());
    // A device reports its battery a moment after it connects.
    auto notice = std::make_shared<ClockTimer*>(nullptr);
    std::unique_ptr<ClockTimer> timer =
        Platform::clock().scheduleCountingSleep(kBatteryDelaySeconds, [this, device, shownName, notice] {
            Platform::bluetoothAudio().battery(device, this, [this, shownName](std::optional<int> level) {
                m_hud.show({QString::fromStdString(HeadphoneNotice::symbol(shownName)), std::nullopt,
                            QString::fromStdString(HeadphoneNotice::label(level)), Palette::accent()},
                           kBatterySeconds);
            });
            std::erase_if(m_notices,
                          [&](const std::unique_ptr<ClockTimer>& t) { return t.get() == *notice; });
        });
    *notice = timer.get();
    m_notices.push_back(std::move(timer));
}

} // namespace kivro
