#include "Kivro/Platform/linux/ModuleCalendarStore.h"

#include "Kivro/Platform/FeatureModule.h"
#include "Kivro/Platform/linux/CalendarStoreModule.h"

#include <QTimer>

namespace kivro {

ModuleCalendarStore::ModuleCalendarStore() = default;

ModuleCalendarStore::~ModuleCalendarStore() = default;

CalendarStore* ModuleCalendarStore::loaded() {
    if (m_tried)
        return m_store.get();
    m_tried = true;
    auto* module = FeatureModule::get<CalendarStoreModule>(QString::fromLatin1(CalendarStoreModule::kModule));
    if (!module)
        return nullptr;
    m_store = module->make();
    connect(m_store.get(), &CalendarStore::changed, this, &CalendarStore::changed);
    if (m_window)
        m_store->start(m_window->first, m_window->second);
    return m_store.get();
}

void ModuleCalendarStore::start(TimePoint from, TimePoint to) {
    m_window = {from, to};
    if (m_tried) {
        if (m_store)
            m_store->start(from, to);
        return;
    }
    QTimer::singleShot(0, this, [this] { loaded(); });
}

void ModuleCalendarStore::setWindow(TimePoint from, TimePoint to) {
    if (m_store)
        m_store->setWindow(from, to);
    else
        m_window = {from, to};
}

void ModuleCalendarStore::refresh() {
    // The user asked for their calendars: they are read now, not after the next turn.
    if (CalendarStore* store = loaded())
        store->refresh();
}

bool ModuleCalendarStore::hasCalendars() const {
    return m_store && m_store->hasCalendars();
}

std::vector<CalendarStore::Calendar> ModuleCalendarStore::calendars() const {
    return m_store ? m_store->calendars() : std::vector<Calendar>{};
}

std::vector<std::string> ModuleCalendarStore::ownAddresses() const {
    return m_store ? m_store->ownAddresses() : std::vector<std::string>{};
}

namespace Platform::backend {
template <> std::unique_ptr<CalendarStore> make<CalendarStore>() {
    return std::make_unique<ModuleCalendarStore>();
}
} // namespace Platform::backend

} // namespace kivro
