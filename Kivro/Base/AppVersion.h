#pragma once

#include <QString>

namespace kivro {

// The running app's version text, as the about box and the AI service see it: "1.4", or
// "1.4 (57)" when the build number differs.
QString appVersionString();

} // namespace kivro
