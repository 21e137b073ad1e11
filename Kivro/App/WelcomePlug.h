#pragma once

#include "Kivro/Settings/WelcomeParts.h"

namespace kivro {

class AppParts;

// The welcome tour's view of the pet, the calendar and the coding agents.
WelcomeParts welcomeParts(AppParts& parts);

} // namespace kivro
