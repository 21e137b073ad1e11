#include "Kivro/Pet/PowerMonitor.h"

#include "Kivro/Base/HUDModel.h"
#include "Kivro/Kit/Palette.h"
#include "Kivro/Pet/PetModel.h"
#include "Kivro/Platform/PowerSource.h"
#include "KivroCore/Mascot/BatteryNotice.h"

namespace kivro {

PowerMonitor::PowerMonitor(PetModel& pet, HUDModel& hud, QObject* parent)
    : QObject(parent), m_pet(pet), m_hud(hud) {}

void PowerMonitor::start() {
    if (m_started)
        return;
    m_started = true;
    PowerSource& source = Platform::powerSource();
    m_last = source.read();
    if (!m_last || !source.watch())
        return;
    connect(&source, &PowerSource::changed, this, &PowerMonitor::changed);
    m_listening = true;
}

void PowerMonitor::changed() {
    const auto current = Platform::powerSource().read();
    if (!current)
        return;
    m_pet.send(MascotSignal::battery(current->level, current->charging));
    if (const auto notice = BatteryNotice::decide(m_last, *current)) {
        std::optional<QColor> tint;
        if (notice->tint == BatteryNotice::Tint::accent)
            tint = Palette::accent();
        else if (notice->tint == BatteryNotice::Tint::red)
            tint = QColor(0xFF, 0x45, 0x3A);
        m_hud.show({QString::fromStdString(notice->symbol), std::nullopt,
                    QString::fromStdString(notice->label), tint},
                   notice->seconds);
        if (notice->reaction == BatteryNotice::Reaction::pluggedIn)
            m_pet.send(MascotSignal::pluggedIn());
        else if (notice->reaction == BatteryNotice::Reaction::alert)
            m_pet.send(MascotSignal::alert());
    }
    m_last = current;
}

} // namespace kivro
