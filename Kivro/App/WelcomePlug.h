#pragma once

#include "Kivro/Settings/WelcomeParts.h"

namespace kivro {

// The welcome tour's view of the pet, the calendar and the coding agents.
WelcomeParts welcomeParts();

} // namespace kivro
