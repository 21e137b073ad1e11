#pragma once

#include "Kivro/Platform/linux/CalendarStoreModule.h"

#include <QObject>

namespace kivro {

// The root object of kivro-calendar.so. The module carries its own copy of CalendarStore's
// meta-object (moc of its header), which the app's connections find by the same signal index.
class EdsCalendarPlugin final : public QObject, public CalendarStoreModule {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID KivroCalendarStoreModule_iid)
    Q_INTERFACES(kivro::CalendarStoreModule)
public:
    std::unique_ptr<CalendarStore> make() override;
};

} // namespace kivro
