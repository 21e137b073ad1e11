#include "Kivro/App/WelcomePlug.h"

#include "Kivro/App/AppParts.h"

#include "Kivro/Agents/AgentLink.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Calendar/CalendarModel.h"
#include "Kivro/Pet/PetModel.h"
#include "Kivro/Pet/SkinLibrary.h"
#include "Kivro/Pet/UnboxStep.h"

namespace kivro {

WelcomeParts welcomeParts(AppParts& parts) {
    WelcomeParts out;
    out.unbox = [&parts](std::function<void()> done, QWidget* parent) -> QWidget* {
        return new UnboxStep(std::move(done), parts.pet(), parts.skins(), parts.settings(), parent);
    };
    out.petName = [&parts] { return parts.pet().name(); };
    out.calendarAuthorized = [&parts] { return parts.calendar().authorized(); };
    out.requestCalendar = [&parts] { parts.calendar().requestAccess(); };
    out.watchCalendar = [&parts](QObject* context, std::function<void()> changed) {
        QObject::connect(&parts.calendar(), &CalendarModel::authorizedChanged, context,
                         [changed = std::move(changed)] { changed(); });
    };
    out.agentsInstalled = &AgentLink::anyInstalled;
    out.agentsLinked = &AgentLink::anyLinked;
    out.linkAgents = [&parts] { AgentLink::linkInstalled(parts.settings()); };
    return out;
}

} // namespace kivro
