#include "Kivro/App/WelcomePlug.h"

#include "Kivro/Agents/AgentLink.h"
#include "Kivro/Calendar/CalendarModel.h"
#include "Kivro/Pet/PetModel.h"
#include "Kivro/Pet/UnboxStep.h"

namespace kivro {

WelcomeParts welcomeParts() {
    WelcomeParts parts;
    parts.unbox = [](std::function<void()> done, QWidget* parent) -> QWidget* {
        return new UnboxStep(std::move(done), parent);
    };
    parts.petName = [] { return PetModel::shared().name(); };
    parts.calendarAuthorized = [] { return CalendarModel::shared().authorized(); };
    parts.requestCalendar = [] { CalendarModel::shared().requestAccess(); };
    parts.watchCalendar = [](QObject* context, std::function<void()> changed) {
        QObject::connect(&CalendarModel::shared(), &CalendarModel::authorizedChanged, context,
                         [changed = std::move(changed)] { changed(); });
    };
    parts.agentsInstalled = &AgentLink::anyInstalled;
    parts.agentsLinked = &AgentLink::anyLinked;
    parts.linkAgents = &AgentLink::linkInstalled;
    return parts;
}

} // namespace kivro
